// SPDX-License-Identifier: GPL-3.0-or-later
// The user's whole history as one list of records, one per device and day,
// with a note for every document that was left out or set aside.
import { formatCount } from "./format";
import { countProblem, type TypingRecord } from "./records";

export interface History {
    /** One record per device and day, oldest day first. */
    records: TypingRecord[];
    /** Plain sentences about the documents that are not shown as they stand. */
    notes: string[];
}

const later = (a: number | null, b: number | null) => (a ?? -Infinity) > (b ?? -Infinity);

/**
 * Of two documents for one device and day, the one with the larger count
 * wins, and of equal counts the later written one: counts only grow during a
 * day, so the smaller one is an older copy. A larger count written earlier
 * than the other copy is still taken, but noted as a data problem.
 */
function pick(a: TypingRecord, b: TypingRecord): { kept: TypingRecord; conflict: boolean } {
    if (a.dailyCount !== b.dailyCount) {
        const [big, small] = a.dailyCount > b.dailyCount ? [a, b] : [b, a];
        return { kept: big, conflict: later(small.lastUpdated, big.lastUpdated) };
    }
    return { kept: later(b.lastUpdated, a.lastUpdated) ? b : a, conflict: false };
}

export function buildHistory(documents: Iterable<TypingRecord>): History {
    const notes: string[] = [];
    const byDeviceDay = new Map<string, TypingRecord>();
    const copies = new Map<string, number>();
    for (const record of documents) {
        const name = record.deviceInfo.name || record.deviceId;
        const problem = countProblem(record);
        if (problem) {
            notes.push(`Left out: the record of ${name} on ${record.dateKey} has ${problem}.`);
            continue;
        }
        const key = `${record.deviceId}\u0000${record.dateKey}`;
        const seen = byDeviceDay.get(key);
        if (!seen) {
            byDeviceDay.set(key, record);
            continue;
        }
        copies.set(key, (copies.get(key) ?? 1) + 1);
        const { kept, conflict } = pick(seen, record);
        byDeviceDay.set(key, kept);
        if (conflict)
            notes.push(
                `${name} on ${record.dateKey}: the larger count (${formatCount(kept.dailyCount)}) was written before a smaller one; the larger is shown.`,
            );
    }
    for (const [key, count] of copies) {
        const record = byDeviceDay.get(key)!;
        notes.push(
            `${record.deviceInfo.name || record.deviceId} on ${record.dateKey} has ${count} documents; the one with ${formatCount(record.dailyCount)} is shown.`,
        );
    }
    const records = [...byDeviceDay.values()].sort(
        (a, b) => a.dateKey.localeCompare(b.dateKey) || a.deviceId.localeCompare(b.deviceId),
    );
    return { records, notes };
}
