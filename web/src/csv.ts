// SPDX-License-Identifier: GPL-3.0-or-later
// The download: the same columns as the command line's export, so one reader takes both.
import type { TypingRecord } from "./records";
import { hoursPerDay } from "./series";

/**
 * A field, quoted when it holds a separator, quote or line break. A
 * spreadsheet runs text that begins like a formula, so such text gets a
 * leading apostrophe; counts are numbers and written as they are.
 */
function field(value: string | number): string {
    let text = String(value);
    if (typeof value === "string" && /^[=+\-@\t\r]/.test(text)) text = `'${text}`;
    return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

const header = [
    "date",
    "deviceId",
    "deviceName",
    "dailyCount",
    ...Array.from({ length: hoursPerDay }, (_, h) => `h${String(h).padStart(2, "0")}`),
];

/** One row per record, by day then device id (RFC 4180, CRLF line ends); hours a record lacks are 0. */
export function recordsCsv(records: TypingRecord[]): string {
    const sorted = [...records].sort(
        (a, b) => a.dateKey.localeCompare(b.dateKey) || a.deviceId.localeCompare(b.deviceId),
    );
    const rows = sorted.map((r) => [
        r.dateKey,
        r.deviceId,
        r.deviceInfo.name,
        r.dailyCount,
        ...Array.from({ length: hoursPerDay }, (_, h) => r.hourlyCounts[h] ?? 0),
    ]);
    return [header, ...rows].map((line) => line.map(field).join(",")).join("\r\n") + "\r\n";
}
