// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { recordsCsv } from "./csv";
import { keysBetween, rangeKeys } from "./dates";
import type { TypingRecord } from "./records";
import {
    dailyByDevice,
    dayRows,
    deviceTotals,
    devicesOf,
    hoursOfDay,
    recordsInRange,
    streaksOf,
    summarize,
    totalOf,
    typingDaysOf,
    weekdayHourTotals,
} from "./series";

function record(
    deviceId: string,
    name: string,
    dateKey: string,
    hourly: Record<number, number>,
    length = 24,
): TypingRecord {
    const hourlyCounts = Array.from({ length }, (_, h) => hourly[h] ?? 0);
    return {
        deviceId,
        dateKey,
        dailyCount: hourlyCounts.reduce((a, b) => a + b, 0),
        hourlyCounts,
        deviceInfo: { id: deviceId, name, osVersion: "12" },
        lastUpdated: null,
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
        expect(
            weekdayHourTotals([long])
                .flat()
                .reduce((a, b) => a + b, 0),
        ).toBe(4);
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
            total: 650,
            average: 650 / 7,
            typingDays: 3,
            typingAverage: 650 / 3,
        });
    });

    it("has no best day and nothing today without records", () => {
        expect(summarize(dayRows([], keys, []), "2024-05-07")).toEqual({
            today: 0,
            best: null,
            total: 0,
            average: 0,
            typingDays: 0,
            typingAverage: 0,
        });
    });

    it("names a device by its newest record and tells apart devices of one name", () => {
        const renamed = [
            record("a", "Old name", "2024-05-01", {}),
            record("a", "Workstation", "2024-05-03", {}),
            record("b", "Workstation", "2024-05-02", {}),
        ];
        renamed[0].lastUpdated = 7;
        expect(devicesOf(renamed)).toEqual([
            { id: "a", label: "Workstation (a)", firstKey: "2024-05-01", lastUpdated: 7 },
            { id: "b", label: "Workstation (b)", firstKey: "2024-05-02", lastUpdated: null },
        ]);
    });
});

describe("recordsCsv", () => {
    it("writes a row per record with its 24 hours, by day and device, quoting what needs it", () => {
        const named = { ...record("b", 'Anna\'s "big", PC', "2024-05-07", { 0: 1, 23: 2 }), dailyCount: 5 };
        const short = record("a", "Laptop", "2024-05-07", { 1: 4 }, 2);
        const older = record("c", "Old", "2024-05-06", {});
        const lines = recordsCsv([named, short, older]).split("\r\n");
        expect(lines[0]).toBe(
            `date,deviceId,deviceName,dailyCount,${Array.from({ length: 24 }, (_, h) => `h${String(h).padStart(2, "0")}`).join(",")}`,
        );
        expect(lines[1]).toBe(`2024-05-06,c,Old,0,${new Array(24).fill(0).join(",")}`);
        expect(lines[2]).toBe(`2024-05-07,a,Laptop,4,0,4,${new Array(22).fill(0).join(",")}`);
        expect(lines[3]).toBe(`2024-05-07,b,"Anna's ""big"", PC",5,1,${new Array(22).fill(0).join(",")},2`);
        expect(lines).toHaveLength(5);
        expect(lines[4]).toBe("");
    });

    it.each([
        ["=HYPERLINK(1)", "'=HYPERLINK(1)"],
        ["+1", "'+1"],
        ["-1,2", `"'-1,2"`],
        ["@SUM", "'@SUM"],
        ["\tTab", "'\tTab"],
        ["Desk = PC", "Desk = PC"],
    ])("keeps a spreadsheet from running the name %j", (name, written) => {
        const line = recordsCsv([record("d", name, "2024-05-07", {})]).split("\r\n")[1];
        expect(line.startsWith(`2024-05-07,d,${written},0,`)).toBe(true);
    });
});

describe("streaksOf", () => {
    // Typing on 1-3 May, 5-9 May, 11 May; nothing on 4 and 10 May.
    const days = new Set(
        keysBetween("2024-05-01", "2024-05-11").filter((k) => k !== "2024-05-04" && k !== "2024-05-10"),
    );

    it.each([
        ["2024-05-11", 1, "2024-05-11"],
        // Today without typing yet: the run up to yesterday still counts.
        ["2024-05-12", 1, "2024-05-11"],
        ["2024-05-13", 0, null],
        ["2024-05-09", 5, "2024-05-05"],
    ])("on %s the current streak is %i days from %s", (today, length, from) => {
        const { current, longest } = streaksOf(days, today);
        expect([current.days, current.from]).toEqual([length, from]);
        expect(longest).toEqual({ days: 5, from: "2024-05-05", to: "2024-05-09" });
    });

    it("has no streak without typing, and takes the latest of equal runs", () => {
        expect(streaksOf(new Set(), "2024-05-01").longest).toEqual({ days: 0, from: null, to: null });
        expect(streaksOf(new Set(["2024-01-01", "2024-02-01"]), "2024-03-01").longest.from).toBe("2024-02-01");
    });
});

describe("device totals", () => {
    const inRange = recordsInRange(records, keys);
    const devices = devicesOf(inRange);

    it("gives each device its total and share of the shown devices", () => {
        expect(deviceTotals(inRange, keys, devices).map((t) => [t.device.id, t.total, t.share])).toEqual([
            ["desk", 420, 420 / 650],
            ["laptop", 230, 230 / 650],
        ]);
        expect(deviceTotals(inRange, keys, devices.slice(1))[0].share).toBe(1);
        expect(totalOf(records, keysBetween("2024-04-30", "2024-04-30"), devicesOf(records))).toBe(5000);
    });

    it("counts typing days of the shown devices only", () => {
        expect([...typingDaysOf(records, devices.slice(0, 1))].sort()).toEqual(["2024-05-06", "2024-05-07"]);
    });
});
