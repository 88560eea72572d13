// SPDX-License-Identifier: GPL-3.0-or-later
// The range as a calendar of days: a column per week, Monday on top, each
// day shaded by its count against the range's busiest day.
import { weekdayOf } from "./dates";
import { element } from "./dom";
import { formatCount } from "./format";

export const calendarLevels = 4;

/** 0 for no typing, else 1 to `calendarLevels` by the day's share of the busiest day. */
export function levelOf(count: number, busiest: number): number {
    return count > 0 ? Math.max(1, Math.ceil((calendarLevels * count) / busiest)) : 0;
}

export function drawCalendar(box: HTMLElement, keys: string[], totals: Map<string, number>, onPick: (key: string) => void): void {
    const busiest = Math.max(1, ...keys.map((k) => totals.get(k) ?? 0));
    const blanks = keys.length ? weekdayOf(keys[0]) : 0;
    const cells = keys.map((key) => {
        const count = totals.get(key) ?? 0;
        const cell = element("span", { className: `day level-${levelOf(count, busiest)}`, title: `${key}: ${formatCount(count)}` });
        cell.dataset.key = key;
        return cell;
    });
    const typed = keys.filter((k) => (totals.get(k) ?? 0) > 0).length;
    box.setAttribute("aria-label", `Calendar of ${formatCount(keys.length)} days, ${formatCount(typed)} with typing; the Days table holds the counts`);
    box.replaceChildren(...Array.from({ length: blanks }, () => element("span", { className: "blank" })), ...cells);
    box.onclick = (event) => {
        const key = (event.target as HTMLElement).dataset?.key;
        if (key) onPick(key);
    };
}
