// SPDX-License-Identifier: GPL-3.0-or-later
// The signed-in view: draws everything from the user's whole history, cut to
// the chosen range. Until the history is complete nothing shows a figure.
import { drawCalendar } from "./calendar";
import { type BarSeries, StackedBars } from "./charts";
import { colorOf, colorSlots } from "./colors";
import { recordsCsv } from "./csv";
import { bucketsOf, dateKeyOf, defaultGrouping, type Grouping } from "./dates";
import { byId, element, swatch } from "./dom";
import { drawFigures, drawLoadingFigures } from "./figures";
import { type Frame, totalsByDay } from "./frame";
import { drawHeatmap } from "./heatmap";
import type { History } from "./history";
import { type RangeChoice, resolveRange } from "./ranges";
import {
    dailyByDevice,
    type Device,
    devicesOf,
    hoursOfDay,
    hoursPerDay,
    recordsInRange,
    weekdayHourTotals,
} from "./series";
import { drawDays, drawNotes, drawPerDevice } from "./tables";
import { isDark, onThemeChange } from "./theme";
import type { ViewState } from "./viewstate";

const hourLabels = Array.from({ length: hoursPerDay }, (_, h) => `${String(h).padStart(2, "0")}:00`);
const groupTitles: Record<Grouping, [string, string]> = {
    day: ["Keystrokes per day", "Date (UTC)"],
    week: ["Keystrokes per week", "Week from (UTC)"],
    month: ["Keystrokes per month", "Month (UTC)"],
};

export class Dashboard {
    #history: History | null = null;
    #view: ViewState;
    #frame: Frame | null = null;
    #choicesKey = "";
    readonly #daily: StackedBars;
    readonly #hours: StackedBars;

    constructor(
        view: ViewState,
        private readonly onViewChange: (view: ViewState) => void,
        private readonly now: () => Date = () => new Date(),
    ) {
        this.#view = { ...view, hidden: [...view.hidden] };
        this.#daily = new StackedBars(byId("daily-chart"), byId("daily-data"), "Date (UTC)", (i) =>
            this.#pickBucket(i),
        );
        this.#hours = new StackedBars(byId("hours-chart"), byId("hours-data"), "Hour");
        byId<HTMLFormElement>("controls").addEventListener("change", (event) => this.#controlChanged(event));
        byId<HTMLInputElement>("day").addEventListener("change", (event) =>
            this.chooseDay((event.target as HTMLInputElement).value),
        );
        byId("download-csv").addEventListener("click", () => this.#download());
        onThemeChange(() => this.render());
        this.#drawControls();
        byId("controls").inert = false;
    }

    /** Forgets the last account's records. */
    clear(): void {
        this.showHistory(null);
    }

    /** The whole history, or null while it is not complete. */
    showHistory(history: History | null): void {
        this.#history = history;
        this.render();
    }

    chooseDay(key: string): void {
        if (!key) return;
        this.#view.day = key;
        this.#changed();
    }

    #changed(): void {
        this.render();
        this.onViewChange({ ...this.#view, hidden: [...this.#view.hidden] });
    }

    #controlChanged(event: Event): void {
        const input = event.target as HTMLInputElement;
        const view = this.#view;
        if (input.name === "range") view.range = this.#rangeChoice(input.value);
        else if (input.name === "from" || input.name === "to") view.range = this.#rangeChoice("custom");
        else if (input.name === "grouping") view.grouping = (input.value || null) as Grouping | null;
        else if (input.name === "device") {
            view.hidden = view.hidden.filter((id) => id !== input.value);
            if (!input.checked) view.hidden.push(input.value);
        } else return;
        this.#drawControls();
        this.#changed();
    }

    #rangeChoice(value: string): RangeChoice {
        if (value === "all") return { kind: "all" };
        if (value !== "custom") return { kind: "last", days: Number(value) };
        const today = dateKeyOf(this.now());
        const from = byId<HTMLInputElement>("range-from").value;
        const to = byId<HTMLInputElement>("range-to").value;
        const current = this.#frame?.range.keys ?? [today];
        return { kind: "custom", from: from || current[0], to: to || current[current.length - 1] };
    }

    /** The range, grouping and day controls as the view has them. */
    #drawControls(): void {
        const { range, grouping } = this.#view;
        const value = range.kind === "last" ? String(range.days) : range.kind;
        for (const radio of document.querySelectorAll<HTMLInputElement>('input[name="range"]'))
            radio.checked = radio.value === value;
        byId("custom-range").hidden = range.kind !== "custom";
        if (range.kind === "custom") {
            byId<HTMLInputElement>("range-from").value = range.from;
            byId<HTMLInputElement>("range-to").value = range.to;
        }
        byId<HTMLSelectElement>("grouping").value = grouping ?? "";
    }

    render(): void {
        const history = this.#history;
        const dashboard = byId("dashboard");
        dashboard.dataset.state = history ? "ready" : "loading";
        dashboard.setAttribute("aria-busy", String(!history));
        if (!history) return this.#drawLoading();

        const today = dateKeyOf(this.now());
        const devices = devicesOf(history.records);
        const slots = colorSlots(devices);
        const range = resolveRange(this.#view.range, today, history.records[0]?.dateKey ?? null);
        const inRange = recordsInRange(history.records, range.keys);
        const present = new Set(inRange.map((r) => r.deviceId));
        const hidden = new Set(this.#view.hidden);
        const visible = devices.filter((d) => !hidden.has(d.id));
        const shown = visible.filter((d) => present.has(d.id));
        const frame: Frame = {
            today,
            range,
            inRange,
            visible,
            shown,
            color: (d) => colorOf(slots.get(d.id) ?? 0, isDark()),
        };
        this.#frame = frame;

        byId("empty").hidden = history.records.length > 0;
        this.#drawDeviceChoices(devices, present, frame);
        this.#drawDaily(frame);
        this.#drawHours(frame);
        drawCalendar(byId("calendar"), range.keys, totalsByDay(frame), (key) => this.chooseDay(key));
        drawHeatmap(byId("heatmap"), weekdayHourTotals(inRange.filter((r) => shown.some((d) => d.id === r.deviceId))));
        drawFigures(frame, history.records);
        drawPerDevice(frame);
        drawDays(frame);
        drawNotes(history.notes);
        byId<HTMLButtonElement>("download-csv").disabled = false;
    }

    #drawLoading(): void {
        this.#frame = null;
        this.#choicesKey = "";
        byId("devices").replaceChildren(element("legend", {}, "Devices (colors of the charts)"));
        drawLoadingFigures();
        this.#daily.clear();
        this.#hours.clear();
        for (const id of ["per-device", "days", "heatmap"]) byId(id).replaceChildren();
        byId("calendar").replaceChildren();
        byId("empty").hidden = true;
        byId<HTMLButtonElement>("download-csv").disabled = true;
    }

    #series(frame: Frame, values: number[][]): BarSeries[] {
        return frame.shown.map((device, i) => ({ label: device.label, values: values[i], color: frame.color(device) }));
    }

    #grouping(frame: Frame): Grouping {
        return this.#view.grouping ?? defaultGrouping(frame.range.keys.length);
    }

    #drawDaily(frame: Frame): void {
        const grouping = this.#grouping(frame);
        const buckets = bucketsOf(frame.range.keys, grouping);
        const perDay = dailyByDevice(frame.inRange, frame.range.keys, frame.shown);
        let start = 0;
        const spans = buckets.map((b) => [start, (start += b.keys.length)]);
        const values = perDay.map((days) => spans.map(([from, to]) => days.slice(from, to).reduce((a, b) => a + b, 0)));
        const [title, column] = groupTitles[grouping];
        byId("daily-title").textContent = title;
        byId("daily-chart").setAttribute("aria-label", `${title} and device`);
        this.#daily.show(
            buckets.map((b) => b.label),
            this.#series(frame, values),
            column,
        );
    }

    /** A bar of a week or month stands for its busiest day. */
    #pickBucket(index: number): void {
        const frame = this.#frame;
        if (!frame) return;
        const bucket = bucketsOf(frame.range.keys, this.#grouping(frame))[index];
        if (!bucket) return;
        const totals = totalsByDay(frame);
        const busiest = bucket.keys.reduce((best, key) =>
            (totals.get(key) ?? 0) > (totals.get(best) ?? 0) ? key : best,
        );
        this.chooseDay(busiest);
    }

    #drawHours(frame: Frame): void {
        const keys = frame.range.keys;
        const day = this.#view.day && keys.includes(this.#view.day) ? this.#view.day : frame.today;
        const input = byId<HTMLInputElement>("day");
        input.min = keys[0];
        input.max = keys[keys.length - 1];
        input.value = day;
        byId("hours-title").textContent = `Hours of ${day} (UTC date)`;
        this.#hours.show(hourLabels, this.#series(frame, hoursOfDay(frame.inRange, day, frame.shown)));
    }

    /** The device choices are also the charts' legend: each with its color, its last sync and whether it is in the range. */
    #drawDeviceChoices(devices: Device[], present: Set<string>, frame: Frame): void {
        const hidden = new Set(this.#view.hidden);
        // Drawn again only when they change, so a ticked box keeps the keyboard focus.
        const key = JSON.stringify(devices.map((d) => [d.id, d.label, present.has(d.id), frame.color(d)]));
        if (key === this.#choicesKey) {
            for (const box of document.querySelectorAll<HTMLInputElement>('input[name="device"]'))
                box.checked = !hidden.has(box.value);
            return;
        }
        this.#choicesKey = key;
        const choices = devices.map((device) => {
            const input = element("input", {
                type: "checkbox",
                name: "device",
                value: device.id,
                checked: !hidden.has(device.id),
            });
            const absent = present.has(device.id)
                ? []
                : [element("span", { className: "muted" }, " (nothing in this range)")];
            return element("label", {}, input, swatch(frame.color(device)), device.label, ...absent);
        });
        byId("devices").replaceChildren(
            element("legend", {}, "Devices (colors of the charts)"),
            ...(choices.length ? choices : ["No records yet."]),
        );
    }

    #download(): void {
        const frame = this.#frame;
        if (!frame) return;
        const ids = new Set(frame.shown.map((d) => d.id));
        const records = frame.inRange.filter((r) => ids.has(r.deviceId));
        const blob = new Blob([recordsCsv(records)], { type: "text/csv;charset=utf-8" });
        const url = URL.createObjectURL(blob);
        const keys = frame.range.keys;
        const link = element("a", { href: url, download: `tallyra-${keys[0]}-to-${keys[keys.length - 1]}.csv` });
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 0);
    }
}
