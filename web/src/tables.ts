// SPDX-License-Identifier: GPL-3.0-or-later
// The tables below the charts: per device, per day, and the notes on documents left out.
import { byId, element, fillTable, swatch } from "./dom";
import type { Frame } from "./frame";
import { formatCount, formatShare, formatTime } from "./format";
import { dayRows, deviceTotals } from "./series";

export function drawPerDevice(frame: Frame): void {
    const rows = deviceTotals(frame.inRange, frame.range.keys, frame.shown).map((t) => [
        element("span", { className: "legend-entry" }, swatch(frame.color(t.device)), t.device.label),
        formatCount(t.total),
        formatShare(t.share),
        t.device.lastUpdated === null ? "–" : formatTime(t.device.lastUpdated),
    ]);
    fillTable(byId("per-device"), ["Device", "Total", "Share", "Last sync"], rows);
}

export function drawDays(frame: Frame): void {
    const header = ["Date (UTC)", ...frame.shown.map((d) => d.label), "Total"];
    const rows = dayRows(frame.inRange, frame.range.keys, frame.shown).map((row) => [
        row.dateKey,
        ...row.counts.map(formatCount),
        formatCount(row.total),
    ]);
    fillTable(byId("days"), header, rows);
}

export function drawNotes(notes: string[]): void {
    byId("notes-section").hidden = notes.length === 0;
    byId("notes").replaceChildren(...notes.map((note) => element("li", {}, note)));
}
