// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { daysCsv } from "./csv";
import { rangeKeys } from "./dates";
import type { TypingRecord } from "./records";
import { dailyByDevice, dayRows, devicesOf, hoursOfDay, recordsInRange, summarize, weekdayHourTotals } from "./series";

function record(deviceId: string, name: string, dateKey: string, hourly: Record<number, number>, length = 24): TypingRecord {
    const hourlyCounts = Array.from({ length }, (_, h) => hourly[h] ?? 0);
    return {
        deviceId,
        dateKey,
        dailyCount: hourlyCounts.reduce((a, b) => a + b, 0),
        hourlyCounts,
        deviceInfo: { id: deviceId, name, osVersion: "12" },
    };
}

// 2024-05-06 is a Monday.
const keys = rangeKeys("2024-05-07", 7);
const records = [
    record("desk", "Desk PC", "2024-05-07", { 9: 100, 10: 20 }),
    record("desk", "Desk PC", "2024-05-06", { 14: 300 }),
    record("laptop", "Laptop", "2024-05-07", { 9: 30 }),
    record("laptop", "Laptop", "2024-05-05", { 11: 200 }, 12),
    record("laptop", "Laptop", "2024-04-30", { 1: 5000 }), // the day before the range
];

describe("data shaping", () => {
    const inRange = recordsInRange(records, keys);
    const devices = devicesOf(inRange);

    it("keeps only the range's days", () => {
        expect(inRange).toHaveLength(4);
    });

    it("gives each device a series over every day of the range", () => {
        expect(devices.map((d) => d.label)).toEqual(["Desk PC", "Laptop"]);
        expect(dailyByDevice(inRange, keys, devices)).toEqual([
            [0, 0, 0, 0, 0, 300, 120],
            [0, 0, 0, 0, 200, 0, 30],
        ]);
    });

    it("uses dailyCount for the day, not the sum of hours", () => {
        const merged = { ...record("desk", "Desk PC", "2024-05-07", { 9: 1 }), dailyCount: 50 };
        expect(dailyByDevice([merged], keys, devicesOf([merged]))[0][6]).toBe(50);
    });

    it("reads hours a record lacks as 0 and ignores hours past the 24th", () => {
        const long = record("desk", "Desk PC", "2024-05-05", { 23: 4, 24: 99 }, 26);
        const [laptopHours] = hoursOfDay(inRange, "2024-05-05", devices.slice(1));
        expect(laptopHours).toHaveLength(24);
        expect(laptopHours[11]).toBe(200);
        expect(laptopHours.slice(12)).toEqual(new Array(12).fill(0));
        expect(hoursOfDay([long], "2024-05-05", devicesOf([long]))[0]).toEqual([...new Array(23).fill(0), 4]);
        expect(weekdayHourTotals([long]).flat().reduce((a, b) => a + b, 0)).toBe(4);
    });

    it("gives a device without a record for the day 24 zeros", () => {
        expect(hoursOfDay(inRange, "2024-05-06", devices)[1]).toEqual(new Array(24).fill(0));
    });

    it("sums by weekday of the date key and hour", () => {
        const grid = weekdayHourTotals(inRange);
        expect(grid[1][9]).toBe(130); // Tuesday 2024-05-07
        expect(grid[0][14]).toBe(300); // Monday
        expect(grid[6][11]).toBe(200); // Sunday
        expect(grid.flat().reduce((a, b) => a + b, 0)).toBe(650);
    });

    it("sums up today, the best day and the average over the range", () => {
        const rows = dayRows(inRange, keys, devices);
        expect(rows[0]).toEqual({ dateKey: "2024-05-07", counts: [120, 30], total: 150 });
        expect(summarize(rows, "2024-05-07")).toEqual({
            today: 150,
            best: { dateKey: "2024-05-06", total: 300 },
            average: 650 / 7,
        });
    });

    it("has no best day and nothing today without records", () => {
        expect(summarize(dayRows([], keys, []), "2024-05-07")).toEqual({ today: 0, best: null, average: 0 });
    });

    it("names a device by its newest record and tells apart devices of one name", () => {
        const renamed = [
            record("a", "Old name", "2024-05-01", {}),
            record("a", "Workstation", "2024-05-03", {}),
            record("b", "Workstation", "2024-05-02", {}),
        ];
        expect(devicesOf(renamed)).toEqual([
            { id: "a", label: "Workstation (a)" },
            { id: "b", label: "Workstation (b)" },
        ]);
    });
});

describe("daysCsv", () => {
    it("writes the days oldest first and quotes what needs quoting", () => {
        const devices = [
            { id: "a", label: 'Anna\'s "big", PC' },
            { id: "b", label: "Laptop" },
        ];
        const rows = [
            { dateKey: "2024-05-07", counts: [1, 2], total: 3 },
            { dateKey: "2024-05-06", counts: [0, 4], total: 4 },
        ];
        expect(daysCsv(rows, devices)).toBe(
            'date (UTC),"Anna\'s ""big"", PC",Laptop,total\r\n2024-05-06,0,4,4\r\n2024-05-07,1,2,3\r\n',
        );
    });
});
