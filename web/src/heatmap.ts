// SPDX-License-Identifier: GPL-3.0-or-later
import { weekdayNames } from "./dates";
import { element } from "./dom";
import { formatCount } from "./format";
import { hoursPerDay } from "./series";

const hourLabel = (h: number) => String(h).padStart(2, "0");

/** Weekday rows by hour columns; each cell's shade follows its share of the busiest cell. */
export function drawHeatmap(table: HTMLTableElement, grid: number[][]): void {
    const busiest = Math.max(1, ...grid.flat());
    const head = element(
        "tr",
        {},
        element("th", { scope: "col" }, element("span", { className: "visually-hidden" }, "Weekday")),
        ...Array.from({ length: hoursPerDay }, (_, h) =>
            element("th", { scope: "col", className: h % 3 ? "minor" : "" }, hourLabel(h)),
        ),
    );
    const rows = grid.map((counts, day) =>
        element(
            "tr",
            {},
            element("th", { scope: "row" }, weekdayNames[day]),
            ...counts.map((count, h) => {
                const cell = element(
                    "td",
                    { title: `${weekdayNames[day]} ${hourLabel(h)}:00: ${formatCount(count)}` },
                    element("span", { className: "visually-hidden" }, formatCount(count)),
                );
                cell.style.setProperty("--share", (count / busiest).toFixed(3));
                return cell;
            }),
        ),
    );
    table.replaceChildren(
        element("caption", { className: "visually-hidden" }, "Keystrokes by weekday and hour"),
        element("thead", {}, head),
        element("tbody", {}, ...rows),
    );
}
