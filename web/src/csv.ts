// SPDX-License-Identifier: GPL-3.0-or-later
import type { DayRow, Device } from "./series";

function field(value: string | number): string {
    const text = String(value);
    return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** The days table as CSV (RFC 4180, CRLF line ends), oldest day first. */
export function daysCsv(rows: DayRow[], devices: Device[]): string {
    const header = ["date (UTC)", ...devices.map((d) => d.label), "total"];
    const lines = [header, ...[...rows].reverse().map((row) => [row.dateKey, ...row.counts, row.total])];
    return lines.map((line) => line.map(field).join(",")).join("\r\n") + "\r\n";
}
