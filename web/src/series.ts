// SPDX-License-Identifier: GPL-3.0-or-later
// Records -> what the charts, figures and table show, for one range of days.
import { weekdayOf } from "./dates";
import type { TypingRecord } from "./records";

export const hoursPerDay = 24;

export interface Device {
    id: string;
    /** deviceInfo.name of the device's newest record; the id is added when names collide. */
    label: string;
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
    /** Total over the range divided by the range's days. */
    average: number;
}

/** The records whose day lies in `keys`, one per device and day. */
export function recordsInRange(records: Iterable<TypingRecord>, keys: string[]): TypingRecord[] {
    const wanted = new Set(keys);
    const byDeviceDay = new Map<string, TypingRecord>();
    for (const record of records) {
        if (wanted.has(record.dateKey)) byDeviceDay.set(`${record.deviceId}\u0000${record.dateKey}`, record);
    }
    return [...byDeviceDay.values()];
}

export function devicesOf(records: TypingRecord[]): Device[] {
    const newest = new Map<string, TypingRecord>();
    for (const record of records) {
        const seen = newest.get(record.deviceId);
        if (!seen || seen.dateKey < record.dateKey) newest.set(record.deviceId, record);
    }
    const names = [...newest.values()].map((record) => record.deviceInfo.name || record.deviceId);
    const devices = [...newest.values()].map((record, i) => {
        const name = names[i];
        const shared = names.filter((other) => other === name).length > 1;
        return { id: record.deviceId, label: shared ? `${name} (${record.deviceId})` : name };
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
    for (const row of rows) {
        total += row.total;
        if (row.total > 0 && (!best || row.total > best.total)) best = { dateKey: row.dateKey, total: row.total };
    }
    return {
        today: rows.find((row) => row.dateKey === todayKey)?.total ?? 0,
        best,
        average: rows.length ? total / rows.length : 0,
    };
}
