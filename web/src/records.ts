// SPDX-License-Identifier: GPL-3.0-or-later
// The cloud typing-record documents the desktop app writes, read back the way
// the app itself reads them: a document that does not convert is skipped.

export interface DeviceInfo {
    id: string;
    name: string;
    osVersion: string;
}

export interface TypingRecord {
    deviceId: string;
    /** The record's UTC day, `yyyy-MM-dd`. */
    dateKey: string;
    dailyCount: number;
    /** Entry h counts the key-downs of the device's local clock hour h. */
    hourlyCounts: number[];
    deviceInfo: DeviceInfo;
    /** When the device last wrote the document, in ms since the epoch; null when the document has no time. */
    lastUpdated: number | null;
}

const dateKeyPattern = /^(\d{4})-(\d{2})-(\d{2})$/;

export function isDateKey(text: string): boolean {
    const match = dateKeyPattern.exec(text);
    if (!match) return false;
    const [year, month, day] = match.slice(1).map(Number);
    const date = new Date(Date.UTC(year, month - 1, day));
    return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

function isCount(value: unknown): value is number {
    return typeof value === "number" && Number.isSafeInteger(value);
}

function isString(value: unknown): value is string {
    return typeof value === "string";
}

function isMap(value: unknown): value is Record<string, unknown> {
    return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A Firestore timestamp as the SDK hands it over (or its plain seconds form), in ms. */
function millisOf(value: unknown): number | null {
    if (!isMap(value)) return null;
    if (typeof value.toMillis === "function") return (value as { toMillis(): number }).toMillis();
    const { seconds, nanoseconds } = value;
    return typeof seconds === "number"
        ? seconds * 1000 + (typeof nanoseconds === "number" ? nanoseconds / 1e6 : 0)
        : null;
}

/** The record a document's fields hold, or null when they are not a record. */
export function recordFromDocument(data: unknown): TypingRecord | null {
    if (!isMap(data)) return null;
    const { deviceId, date, dailyCount, hourlyCounts, deviceInfo } = data;
    if (!isString(deviceId) || !isString(date) || !isCount(dailyCount)) return null;
    if (!Array.isArray(hourlyCounts) || !hourlyCounts.every(isCount)) return null;
    if (!isMap(deviceInfo)) return null;
    const { id, name, osVersion } = deviceInfo;
    if (!isString(id) || !isString(name) || !isString(osVersion)) return null;
    if (!isDateKey(date)) return null;
    return {
        deviceId,
        dateKey: date,
        dailyCount,
        hourlyCounts: [...hourlyCounts],
        deviceInfo: { id, name, osVersion },
        lastUpdated: millisOf(data.lastUpdated),
    };
}

// More than 50 key-downs a second for a whole hour or day is no typing, not even auto-repeat.
export const maxPerHour = 50 * 3600;
export const maxPerDay = 24 * maxPerHour;

/** Why a record's counts cannot be right, or null when they can. */
export function countProblem(record: TypingRecord): string | null {
    if (record.dailyCount < 0 || record.hourlyCounts.some((n) => n < 0)) return "a negative count";
    if (record.dailyCount > maxPerDay || record.hourlyCounts.some((n) => n > maxPerHour))
        return "an impossibly large count";
    return null;
}
