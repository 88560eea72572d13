// SPDX-License-Identifier: GPL-3.0-or-later
// The ranges a user can choose, and the days each covers as of today.
import { addDays, keysBetween } from "./dates";

export type RangeChoice =
    { kind: "last"; days: number } | { kind: "all" } | { kind: "custom"; from: string; to: string };

export const lastDaysChoices = [7, 30, 365] as const;

export interface ResolvedRange {
    keys: string[];
    /** The days just before, as many as `keys`; null for the whole history. */
    previous: string[] | null;
    /** "the last 30 days", "all days since 2024-01-02", ... */
    description: string;
}

export function resolveRange(choice: RangeChoice, todayKey: string, firstKey: string | null): ResolvedRange {
    let first: string;
    let last = todayKey;
    let description: string;
    if (choice.kind === "last") {
        first = addDays(todayKey, 1 - choice.days);
        description = `the last ${choice.days} days`;
    } else if (choice.kind === "all") {
        first = firstKey && firstKey < todayKey ? firstKey : todayKey;
        description = `all days since ${first}`;
    } else {
        [first, last] = choice.from <= choice.to ? [choice.from, choice.to] : [choice.to, choice.from];
        description = `${first} to ${last}`;
    }
    const keys = keysBetween(first, last);
    const previous = choice.kind === "all" ? null : keysBetween(addDays(first, -keys.length), addDays(first, -1));
    return { keys, previous, description };
}
