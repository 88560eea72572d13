// SPDX-License-Identifier: GPL-3.0-or-later
// The signed-in view: draws everything from the records of the chosen range.
import { StackedBars } from "./charts";
import { daysCsv } from "./csv";
import { dateKeyOf, rangeKeys } from "./dates";
import { byId, element, fillTable } from "./dom";
import { drawHeatmap } from "./heatmap";
import type { TypingRecord } from "./records";
import {
    dailyByDevice,
    dayRows,
    type DayRow,
    type Device,
    devicesOf,
    hoursOfDay,
    hoursPerDay,
    recordsInRange,
    summarize,
    weekdayHourTotals,
} from "./series";

export const rangeChoices = [7, 30, 365] as const;
export type RangeDays = (typeof rangeChoices)[number];

// Counts read as in the desktop app: plain decimal, no grouping.
const count = (n: number) => String(Math.round(n));

export class Dashboard {
    #records: TypingRecord[] = [];
    #rangeDays: RangeDays = 7;
    #hidden = new Set<string>();
    #chosenDay: string | null = null;
    #devices: Device[] = [];
    #rows: DayRow[] = [];
    #deviceKey = "";
    #dayOptionsKey = "";
    readonly #daily: StackedBars;
    readonly #hours: StackedBars;

    constructor(
        private readonly onRangeChange: (days: RangeDays) => void,
        private readonly now: () => Date = () => new Date(),
    ) {
        this.#daily = new StackedBars(byId("daily-chart"), byId("daily-data"), "Date (UTC)", (key) =>
            this.chooseDay(key),
        );
        this.#hours = new StackedBars(byId("hours-chart"), byId("hours-data"), "Hour");
        byId<HTMLFormElement>("controls").addEventListener("change", (event) => this.#controlChanged(event));
        byId<HTMLSelectElement>("day").addEventListener("change", (event) =>
            this.chooseDay((event.target as HTMLSelectElement).value),
        );
        byId("download-csv").addEventListener("click", () => this.#download());
    }

    get rangeDays(): RangeDays {
        return this.#rangeDays;
    }

    /** The first date key of the range as of now. */
    firstKey(): string {
        return this.#keys()[0];
    }

    /** Forgets the last account's records and choices. */
    clear(): void {
        this.#hidden.clear();
        this.#chosenDay = null;
        this.showRecords([]);
    }

    showRecords(records: TypingRecord[]): void {
        this.#records = records;
        this.render();
    }

    chooseDay(key: string): void {
        this.#chosenDay = key;
        this.render();
    }

    #keys(): string[] {
        return rangeKeys(dateKeyOf(this.now()), this.#rangeDays);
    }

    #controlChanged(event: Event): void {
        const input = event.target as HTMLInputElement;
        if (input.name === "range") {
            this.#rangeDays = Number(input.value) as RangeDays;
            this.onRangeChange(this.#rangeDays);
        } else if (input.name === "device") {
            if (input.checked) this.#hidden.delete(input.value);
            else this.#hidden.add(input.value);
        }
        this.render();
    }

    render(): void {
        const keys = this.#keys();
        const today = keys[keys.length - 1];
        const inRange = recordsInRange(this.#records, keys);
        this.#devices = devicesOf(inRange);
        this.#drawDeviceChoices();
        const shown = this.#devices.filter((d) => !this.#hidden.has(d.id));
        const series = (values: number[][]) =>
            shown.map((device, i) => ({
                label: device.label,
                values: values[i],
                color: this.#devices.indexOf(device),
            }));

        this.#daily.show(keys, series(dailyByDevice(inRange, keys, shown)));
        if (!this.#chosenDay || !keys.includes(this.#chosenDay)) this.#chosenDay = today;
        this.#drawDayOptions(keys);
        byId("hours-title").textContent = `Hours of ${this.#chosenDay} (UTC date)`;
        const hourLabels = Array.from({ length: hoursPerDay }, (_, h) => `${String(h).padStart(2, "0")}:00`);
        this.#hours.show(hourLabels, series(hoursOfDay(inRange, this.#chosenDay, shown)));

        const shownIds = new Set(shown.map((d) => d.id));
        drawHeatmap(byId("heatmap"), weekdayHourTotals(inRange.filter((r) => shownIds.has(r.deviceId))));
        this.#rows = dayRows(inRange, keys, shown);
        this.#drawFigures(today);
        this.#drawDays(shown);
    }

    #drawFigures(today: string): void {
        const summary = summarize(this.#rows, today);
        byId("today-total").textContent = count(summary.today);
        byId("best-day").textContent = summary.best
            ? `${count(summary.best.total)} on ${summary.best.dateKey}`
            : "–";
        byId("average-label").textContent = `Daily average over ${this.#rangeDays} days`;
        byId("daily-average").textContent = count(summary.average);
    }

    #drawDays(shown: Device[]): void {
        const header = ["Date (UTC)", ...shown.map((d) => d.label), "Total"];
        const rows = this.#rows.map((row) => [row.dateKey, ...row.counts.map(String), String(row.total)]);
        fillTable(byId("days"), header, rows);
    }

    #drawDeviceChoices(): void {
        const key = JSON.stringify(this.#devices);
        if (key === this.#deviceKey) return;
        this.#deviceKey = key;
        const box = byId("devices");
        const choices = this.#devices.map((device) =>
            element(
                "label",
                {},
                element("input", {
                    type: "checkbox",
                    name: "device",
                    value: device.id,
                    checked: !this.#hidden.has(device.id),
                }),
                ` ${device.label}`,
            ),
        );
        box.replaceChildren(element("legend", {}, "Devices"), ...(choices.length ? choices : ["No records in this range yet."]));
    }

    #drawDayOptions(keys: string[]): void {
        const select = byId<HTMLSelectElement>("day");
        const key = keys[0] + keys.length;
        if (key !== this.#dayOptionsKey) {
            this.#dayOptionsKey = key;
            select.replaceChildren(...[...keys].reverse().map((k) => element("option", { value: k }, k)));
        }
        select.value = this.#chosenDay ?? "";
    }

    #download(): void {
        const shown = this.#devices.filter((d) => !this.#hidden.has(d.id));
        const blob = new Blob([daysCsv(this.#rows, shown)], { type: "text/csv;charset=utf-8" });
        const url = URL.createObjectURL(blob);
        const last = this.#rows[0]?.dateKey ?? "";
        const first = this.#rows[this.#rows.length - 1]?.dateKey ?? "";
        const link = element("a", { href: url, download: `tallyra-${first}-to-${last}.csv` });
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 0);
    }
}
