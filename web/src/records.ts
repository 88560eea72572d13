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
}

const dateKeyPattern = /^(\d{4})-(\d{2})-(\d{2})$/;

export function isDateKey(text: string): boolean {
    const match = dateKeyPattern.exec(text);
    if (!match) return false;
    const [year, month, day] = match.slice(1).map(Number);
    const date = new Date(Date.UTC(year, month - 1, day));
    return (
        date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day
    );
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
    };
}
