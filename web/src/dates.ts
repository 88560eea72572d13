// SPDX-License-Identifier: GPL-3.0-or-later
// Days are the records' UTC date keys, so every calculation here is in UTC.

const dayMs = 24 * 60 * 60 * 1000;

export function dateKeyOf(moment: Date): string {
    return moment.toISOString().slice(0, 10);
}

function dayOf(key: string): Date {
    return new Date(`${key}T00:00:00Z`);
}

/** The `days` date keys that end with `lastKey`, oldest first. */
export function rangeKeys(lastKey: string, days: number): string[] {
    const last = dayOf(lastKey).getTime();
    return Array.from({ length: days }, (_, i) => dateKeyOf(new Date(last - (days - 1 - i) * dayMs)));
}

/** 0 for Monday through 6 for Sunday, of the key's UTC day. */
export function weekdayOf(key: string): number {
    return (dayOf(key).getUTCDay() + 6) % 7;
}

export const weekdayNames = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"] as const;

/** Milliseconds from `now` to the next UTC midnight, when "today" changes. */
export function msUntilNextDay(now: Date): number {
    return dayMs - (now.getTime() % dayMs);
}

export function addDays(key: string, days: number): string {
    return dateKeyOf(new Date(dayOf(key).getTime() + days * dayMs));
}

/** The date keys from `first` through `last`, oldest first; none when `first` is later. */
export function keysBetween(first: string, last: string): string[] {
    const days = Math.round((dayOf(last).getTime() - dayOf(first).getTime()) / dayMs) + 1;
    return days > 0 ? rangeKeys(last, days) : [];
}

export type Grouping = "day" | "week" | "month";

export interface Bucket {
    /** The day, the Monday that starts the week, or `yyyy-MM` of the month. */
    label: string;
    keys: string[];
}

function bucketLabel(key: string, grouping: Grouping): string {
    if (grouping === "week") return addDays(key, -weekdayOf(key));
    if (grouping === "month") return key.slice(0, 7);
    return key;
}

/** Consecutive `keys` grouped into days, weeks (Monday first) or calendar months. */
export function bucketsOf(keys: string[], grouping: Grouping): Bucket[] {
    const buckets: Bucket[] = [];
    for (const key of keys) {
        const label = bucketLabel(key, grouping);
        const last = buckets[buckets.length - 1];
        if (last?.label === label) last.keys.push(key);
        else buckets.push({ label, keys: [key] });
    }
    return buckets;
}

/** Bars stay readable: days up to two months, weeks up to two years, months beyond. */
export function defaultGrouping(days: number): Grouping {
    return days <= 62 ? "day" : days <= 731 ? "week" : "month";
}
