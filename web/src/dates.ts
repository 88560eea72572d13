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
