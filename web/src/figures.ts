// SPDX-License-Identifier: GPL-3.0-or-later
// The figures above the charts: today, the range's total against the period
// before, the best day, the two averages and the streaks.
import { byId, element } from "./dom";
import type { Frame } from "./frame";
import { formatChange, formatCount } from "./format";
import type { ResolvedRange } from "./ranges";
import type { TypingRecord } from "./records";
import { dayRows, type Device, type Streak, streaksOf, summarize, totalOf, typingDaysOf } from "./series";

const figureIds = [
    "today-total",
    "range-total",
    "previous-change",
    "best-day",
    "daily-average",
    "typing-average",
    "current-streak",
    "longest-streak",
];

/** Every figure as not yet known. */
export function drawLoadingFigures(): void {
    for (const id of figureIds) byId(id).textContent = "…";
}

export function drawFigures(frame: Frame, records: TypingRecord[]): void {
    const { range, today, shown, visible } = frame;
    const summary = summarize(dayRows(frame.inRange, range.keys, shown), today);
    const set = (id: string, text: string) => (byId(id).textContent = text);
    set("today-total", range.keys.includes(today) ? formatCount(summary.today) : "–");
    set("total-label", `Total of ${range.description}`);
    set("range-total", formatCount(summary.total));
    set("previous-change", comparison(summary.total, range, records, visible));
    set("best-day", summary.best ? `${formatCount(summary.best.total)} on ${summary.best.dateKey}` : "–");
    set("average-label", `Daily average over ${formatCount(range.keys.length)} days`);
    set("daily-average", formatCount(summary.average));
    set("typing-average-label", `Average over the ${formatCount(summary.typingDays)} days with typing`);
    set("typing-average", formatCount(summary.typingAverage));
    // The period before and the streaks reach past the range: a device silent in it still counts there.
    const streaks = streaksOf(typingDaysOf(records, visible), today);
    byId("current-streak").replaceChildren(...streakText(streaks.current));
    byId("longest-streak").replaceChildren(...streakText(streaks.longest));
}

function comparison(total: number, range: ResolvedRange, records: TypingRecord[], devices: Device[]): string {
    if (!range.previous) return "–";
    const before = totalOf(records, range.previous, devices);
    const change = before ? ` (${formatChange((total - before) / before)})` : "";
    return `${formatCount(before)} before${change}`;
}

function streakText(streak: Streak): (string | Node)[] {
    if (!streak.days) return ["–"];
    const days = streak.days === 1 ? "1 day" : `${formatCount(streak.days)} days`;
    const span = streak.from === streak.to ? ` (${streak.from})` : ` (${streak.from} to ${streak.to})`;
    return [days, element("small", {}, span)];
}
