// SPDX-License-Identifier: GPL-3.0-or-later
// Records -> what the charts, figures and table show, for one range of days.
import { addDays, weekdayOf } from "./dates";
import type { TypingRecord } from "./records";

export const hoursPerDay = 24;

export interface Device {
    id: string;
    /** deviceInfo.name of the device's newest record; the id is added when names collide. */
    label: string;
    /** The day of the device's oldest record. */
    firstKey: string;
    /** The latest lastUpdated of the device's records, or null when none has one. */
    lastUpdated: number | null;
}

export interface DayRow {
    dateKey: string;
    /** One count per device, in the order of the devices given. */
    counts: number[];
    total: number;
}

export interface Summary {
    today: number;
    best: { dateKey: string; total: number } | null;
    total: number;
    /** Total over the range divided by the range's days. */
    average: number;
    /** Days of the range with at least one key-down. */
    typingDays: number;
    /** Total over the range divided by its days with typing. */
    typingAverage: number;
}

/** The records whose day lies in `keys`. */
export function recordsInRange(records: Iterable<TypingRecord>, keys: string[]): TypingRecord[] {
    const wanted = new Set(keys);
    return [...records].filter((record) => wanted.has(record.dateKey));
}

export function devicesOf(records: TypingRecord[]): Device[] {
    const newest = new Map<string, TypingRecord>();
    const first = new Map<string, string>();
    const synced = new Map<string, number>();
    for (const record of records) {
        const seen = newest.get(record.deviceId);
        if (!seen || seen.dateKey < record.dateKey) newest.set(record.deviceId, record);
        const oldest = first.get(record.deviceId);
        if (!oldest || record.dateKey < oldest) first.set(record.deviceId, record.dateKey);
        if (record.lastUpdated !== null && record.lastUpdated > (synced.get(record.deviceId) ?? -Infinity))
            synced.set(record.deviceId, record.lastUpdated);
    }
    const names = [...newest.values()].map((record) => record.deviceInfo.name || record.deviceId);
    const devices = [...newest.values()].map((record, i) => {
        const name = names[i];
        const shared = names.filter((other) => other === name).length > 1;
        return {
            id: record.deviceId,
            label: shared ? `${name} (${record.deviceId})` : name,
            firstKey: first.get(record.deviceId)!,
            lastUpdated: synced.get(record.deviceId) ?? null,
        };
    });
    return devices.sort((a, b) => a.label.localeCompare(b.label) || a.id.localeCompare(b.id));
}

function countsBy(records: TypingRecord[], keys: string[], devices: Device[]) {
    const day = new Map(keys.map((key, i) => [key, i]));
    const device = new Map(devices.map((d, i) => [d.id, i]));
    const counts = devices.map(() => keys.map(() => 0));
    for (const record of records) {
        const d = device.get(record.deviceId);
        const k = day.get(record.dateKey);
        if (d !== undefined && k !== undefined) counts[d][k] += record.dailyCount;
    }
    return counts;
}

/** Daily totals: one list per device, one entry per key. */
export function dailyByDevice(records: TypingRecord[], keys: string[], devices: Device[]): number[][] {
    return countsBy(records, keys, devices);
}

/** The 24 hourly totals of one day, per device; hours a record lacks count as 0. */
export function hoursOfDay(records: TypingRecord[], dateKey: string, devices: Device[]): number[][] {
    return devices.map((device) => {
        const record = records.find((r) => r.deviceId === device.id && r.dateKey === dateKey);
        return Array.from({ length: hoursPerDay }, (_, h) => record?.hourlyCounts[h] ?? 0);
    });
}

/** Sums by weekday (Monday first) of the date key and hour of the day. */
export function weekdayHourTotals(records: TypingRecord[]): number[][] {
    const grid = Array.from({ length: 7 }, () => new Array<number>(hoursPerDay).fill(0));
    for (const record of records) {
        const row = grid[weekdayOf(record.dateKey)];
        record.hourlyCounts.slice(0, hoursPerDay).forEach((count, h) => (row[h] += count));
    }
    return grid;
}

/** One row per day, newest first. */
export function dayRows(records: TypingRecord[], keys: string[], devices: Device[]): DayRow[] {
    const counts = countsBy(records, keys, devices);
    return keys
        .map((dateKey, k) => {
            const perDevice = counts.map((list) => list[k]);
            return { dateKey, counts: perDevice, total: perDevice.reduce((a, b) => a + b, 0) };
        })
        .reverse();
}

export function summarize(rows: DayRow[], todayKey: string): Summary {
    let best: Summary["best"] = null;
    let total = 0;
    let typingDays = 0;
    for (const row of rows) {
        total += row.total;
        if (row.total > 0) typingDays++;
        if (row.total > 0 && (!best || row.total > best.total)) best = { dateKey: row.dateKey, total: row.total };
    }
    return {
        today: rows.find((row) => row.dateKey === todayKey)?.total ?? 0,
        best,
        total,
        average: rows.length ? total / rows.length : 0,
        typingDays,
        typingAverage: typingDays ? total / typingDays : 0,
    };
}

/** The days with at least one key-down of `devices`, over all of `records`. */
export function typingDaysOf(records: TypingRecord[], devices: Device[]): Set<string> {
    const ids = new Set(devices.map((d) => d.id));
    return new Set(records.filter((r) => ids.has(r.deviceId) && r.dailyCount > 0).map((r) => r.dateKey));
}

export interface Streak {
    days: number;
    /** First and last day; null when `days` is 0. */
    from: string | null;
    to: string | null;
}

export interface Streaks {
    /** The run that ends today, or yesterday while today has no typing yet. */
    current: Streak;
    longest: Streak;
}

function runEndingAt(days: Set<string>, last: string): Streak {
    let length = 0;
    while (days.has(addDays(last, -length))) length++;
    return length ? { days: length, from: addDays(last, 1 - length), to: last } : { days: 0, from: null, to: null };
}

export function streaksOf(days: Set<string>, todayKey: string): Streaks {
    const current = runEndingAt(days, days.has(todayKey) ? todayKey : addDays(todayKey, -1));
    let longest: Streak = { days: 0, from: null, to: null };
    for (const day of days) {
        // Only a run's last day starts a count.
        if (days.has(addDays(day, 1))) continue;
        const run = runEndingAt(days, day);
        if (run.days > longest.days || (run.days === longest.days && run.to! > longest.to!)) longest = run;
    }
    return { current, longest };
}

export interface DeviceTotal {
    device: Device;
    total: number;
    /** Of the shown devices' total; 0 when that is 0. */
    share: number;
}

export function deviceTotals(records: TypingRecord[], keys: string[], devices: Device[]): DeviceTotal[] {
    const totals = countsBy(records, keys, devices).map((list) => list.reduce((a, b) => a + b, 0));
    const all = totals.reduce((a, b) => a + b, 0);
    return devices.map((device, i) => ({ device, total: totals[i], share: all ? totals[i] / all : 0 }));
}

/** Sum of `records` of `devices` on `keys`. */
export function totalOf(records: TypingRecord[], keys: string[], devices: Device[]): number {
    return deviceTotals(records, keys, devices).reduce((a, t) => a + t.total, 0);
}
