// SPDX-License-Identifier: GPL-3.0-or-later
// The range as a calendar of days: a column per week, Monday on top, each
// day shaded by its count against the range's busiest day, the months named
// above the week in which they begin.
import { weekdayNames, weekdayOf } from "./dates";
import { element } from "./dom";
import { formatCount } from "./format";

export const calendarLevels = 4;
const monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** 0 for no typing, else 1 to `calendarLevels` by the day's share of the busiest day. */
export function levelOf(count: number, busiest: number): number {
    return count > 0 ? Math.max(1, Math.ceil((calendarLevels * count) / busiest)) : 0;
}

/** The range's days cut into weeks from Monday; the first week's missing days are null. */
function weeksOf(keys: string[]): (string | null)[][] {
    const padded: (string | null)[] = [...new Array<null>(keys.length ? weekdayOf(keys[0]) : 0).fill(null), ...keys];
    return Array.from({ length: Math.ceil(padded.length / 7) }, (_, w) => padded.slice(w * 7, w * 7 + 7));
}

function monthLabel(week: (string | null)[], first: boolean): string {
    const start = week.find((key) => key !== null && (first || key.endsWith("-01")));
    return start ? monthNames[Number(start.slice(5, 7)) - 1] : "";
}

export function drawCalendar(
    box: HTMLElement,
    keys: string[],
    totals: Map<string, number>,
    onPick: (key: string) => void,
): void {
    const busiest = Math.max(1, ...keys.map((k) => totals.get(k) ?? 0));
    const day = (key: string | null) => {
        if (key === null) return element("span", { className: "blank" });
        const count = totals.get(key) ?? 0;
        const cell = element("span", {
            className: `day level-${levelOf(count, busiest)}`,
            title: `${key}: ${formatCount(count)}`,
        });
        cell.dataset.key = key;
        return cell;
    };
    const weekdays = [
        element("span"),
        ...weekdayNames.map((name, i) => element("span", { className: "weekday" }, i % 2 ? "" : name)),
    ];
    const weeks = weeksOf(keys);
    const labels = weeks.map((week, w) => monthLabel(week, w === 0));
    // The first week's month gives way to a month that begins right after it.
    if (labels[1]) labels[0] = "";
    const columns = weeks.flatMap((week, w) => [element("span", { className: "month" }, labels[w]), ...week.map(day)]);
    const typed = keys.filter((k) => (totals.get(k) ?? 0) > 0).length;
    box.setAttribute(
        "aria-label",
        `Calendar of ${formatCount(keys.length)} days, ${formatCount(typed)} with typing; the Days table holds the counts`,
    );
    box.replaceChildren(...weekdays, ...columns);
    box.onclick = (event) => {
        const key = (event.target as HTMLElement).dataset?.key;
        if (key) onPick(key);
    };
}
