// SPDX-License-Identifier: GPL-3.0-or-later
// The two bar charts. Each chart's data is also written into a table next to
// it, from the chart's own data, for screen readers and for reading back.
import {
    BarController,
    BarElement,
    CategoryScale,
    Chart,
    type ChartData,
    Legend,
    LinearScale,
    Tooltip,
} from "chart.js";

import { fillTable } from "./dom";

Chart.register(BarController, BarElement, CategoryScale, LinearScale, Legend, Tooltip);

// Axis texts and grid lines follow the page's (light or dark) colors.
const pageStyle = getComputedStyle(document.documentElement);
Chart.defaults.color = pageStyle.getPropertyValue("--muted").trim() || Chart.defaults.color;
Chart.defaults.borderColor = pageStyle.getPropertyValue("--line").trim() || Chart.defaults.borderColor;

export interface BarSeries {
    label: string;
    values: number[];
}

const palette = ["#2563eb", "#ea580c", "#16a34a", "#9333ea", "#dc2626", "#0891b2", "#ca8a04", "#db2777"];

export function colorOf(index: number): string {
    return palette[index % palette.length];
}

export class StackedBars {
    readonly #chart: Chart<"bar">;
    readonly #table: HTMLTableElement;
    readonly #labelTitle: string;

    constructor(canvas: HTMLCanvasElement, table: HTMLTableElement, labelTitle: string, onPick?: (label: string) => void) {
        this.#table = table;
        this.#labelTitle = labelTitle;
        this.#chart = new Chart(canvas, {
            type: "bar",
            data: { labels: [], datasets: [] },
            options: {
                animation: false,
                maintainAspectRatio: false,
                responsive: true,
                scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true, ticks: { precision: 0 } } },
                plugins: { legend: { position: "bottom" } },
                onClick: (_event, elements) => {
                    const label = elements.length ? this.#chart.data.labels?.[elements[0].index] : undefined;
                    if (onPick && typeof label === "string") onPick(label);
                },
            },
        });
    }

    /** Shows `series` (one per device, with its color index) over `labels`. */
    show(labels: string[], series: (BarSeries & { color: number })[]): void {
        const data = this.#chart.data as ChartData<"bar", number[], string>;
        data.labels = labels;
        data.datasets = series.map((s) => ({
            label: s.label,
            data: s.values,
            backgroundColor: colorOf(s.color),
            borderWidth: 0,
        }));
        this.#chart.update();
        writeTable(this.#table, this.#labelTitle, data);
    }
}

function writeTable(table: HTMLTableElement, labelTitle: string, data: ChartData<"bar", number[], string>): void {
    const header = [labelTitle, ...data.datasets.map((d) => d.label ?? "")];
    const rows = (data.labels ?? []).map((label, i) => [label, ...data.datasets.map((d) => String(d.data[i] ?? 0))]);
    fillTable(table, header, rows);
}
