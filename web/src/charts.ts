// SPDX-License-Identifier: GPL-3.0-or-later
// The two bar charts. Each chart's data is also written into a table next to
// it, from the chart's own data, for screen readers and for reading back.
// The device choices above the charts are their legend.
import { BarController, BarElement, CategoryScale, Chart, type ChartData, LinearScale, Tooltip } from "chart.js";

import { element, fillTable, swatch } from "./dom";
import { formatCount } from "./format";
import { cssColor } from "./theme";

Chart.register(BarController, BarElement, CategoryScale, LinearScale, Tooltip);

export interface BarSeries {
    label: string;
    values: number[];
    color: string;
}

export class StackedBars {
    readonly #chart: Chart<"bar">;
    readonly #table: HTMLTableElement;

    constructor(
        canvas: HTMLCanvasElement,
        table: HTMLTableElement,
        private labelTitle: string,
        onPick?: (index: number) => void,
    ) {
        this.#table = table;
        this.#chart = new Chart(canvas, {
            type: "bar",
            data: { labels: [], datasets: [] },
            options: {
                animation: false,
                maintainAspectRatio: false,
                responsive: true,
                scales: {
                    x: { stacked: true },
                    y: {
                        stacked: true,
                        beginAtZero: true,
                        ticks: { precision: 0, callback: (v) => formatCount(Number(v)) },
                    },
                },
                plugins: {
                    legend: { display: false },
                    tooltip: {
                        callbacks: { label: (item) => `${item.dataset.label}: ${formatCount(item.parsed.y ?? 0)}` },
                    },
                },
                onClick: (_event, elements) => {
                    if (onPick && elements.length) onPick(elements[0].index);
                },
            },
        });
    }

    /** Shows `series` over `labels`; with `labelTitle`, the first column's title changes too. */
    show(labels: string[], series: BarSeries[], labelTitle = this.labelTitle): void {
        this.labelTitle = labelTitle;
        const data = this.#chart.data as ChartData<"bar", number[], string>;
        data.labels = labels;
        data.datasets = series.map((s) => ({
            label: s.label,
            data: s.values,
            backgroundColor: s.color,
            borderWidth: 0,
        }));
        this.#followTheme();
        this.#chart.update();
        writeTable(this.#table, this.labelTitle, data);
    }

    /** Nothing drawn and no table while the data is not all there. */
    clear(): void {
        this.show([], []);
    }

    #followTheme(): void {
        const ink = cssColor("--muted");
        const line = cssColor("--line");
        const { x, y } = this.#chart.options.scales as Record<
            string,
            { ticks: { color: string }; grid: { color: string } }
        >;
        for (const scale of [x, y])
            Object.assign(scale, { ticks: { ...scale.ticks, color: ink }, grid: { ...scale.grid, color: line } });
    }
}

function writeTable(table: HTMLTableElement, labelTitle: string, data: ChartData<"bar", number[], string>): void {
    const header = [
        labelTitle,
        ...data.datasets.map((d) =>
            element("span", { className: "legend-entry" }, swatch(String(d.backgroundColor)), d.label ?? ""),
        ),
    ];
    const rows = (data.labels ?? []).map((label, i) => [
        label,
        ...data.datasets.map((d) => formatCount(d.data[i] ?? 0)),
    ]);
    fillTable(table, header, rows);
}
