// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { buildHistory } from "./history";
import type { TypingRecord } from "./records";

const at = (dateKey: string, dailyCount: number, lastUpdated: number | null, deviceId = "desk"): TypingRecord => ({
    deviceId,
    dateKey,
    dailyCount,
    hourlyCounts: [dailyCount],
    deviceInfo: { id: deviceId, name: "Desk PC", osVersion: "12" },
    lastUpdated,
});

describe("buildHistory", () => {
    it.each([
        ["the larger, later copy", [at("2024-05-01", 10, 1), at("2024-05-01", 50, 2)], 50, 0],
        ["the larger copy read first", [at("2024-05-01", 50, 2), at("2024-05-01", 10, 1)], 50, 0],
        ["the later of equal counts", [at("2024-05-01", 9, 5), { ...at("2024-05-01", 9, 7), hourlyCounts: [1] }], 9, 0],
        ["the larger copy written earlier, with a warning", [at("2024-05-01", 50, 1), at("2024-05-01", 10, 2)], 50, 1],
    ])("keeps %s of one device and day", (_, documents, count, warnings) => {
        const { records, notes } = buildHistory(documents);
        expect(records).toHaveLength(1);
        expect(records[0].dailyCount).toBe(count);
        expect(notes.filter((n) => n.includes("written before"))).toHaveLength(warnings);
        expect(notes.some((n) => n.includes("has 2 documents"))).toBe(true);
    });

    it("keeps the later copy's hours when the counts are equal", () => {
        const { records } = buildHistory([at("2024-05-01", 9, 5), { ...at("2024-05-01", 9, 7), hourlyCounts: [1] }]);
        expect(records[0].hourlyCounts).toEqual([1]);
    });

    it.each([
        ["a negative day", { dailyCount: -1 }, "a negative count"],
        ["a negative hour", { hourlyCounts: [5, -5] }, "a negative count"],
        ["an impossible day", { dailyCount: 5_000_000 }, "an impossibly large count"],
        ["an impossible hour", { hourlyCounts: [200_000] }, "an impossibly large count"],
    ])("leaves out %s with a note", (_, change, reason) => {
        const { records, notes } = buildHistory([{ ...at("2024-05-02", 5, 1), ...change }, at("2024-05-01", 3, 1)]);
        expect(records.map((r) => r.dateKey)).toEqual(["2024-05-01"]);
        expect(notes).toEqual([`Left out: the record of Desk PC on 2024-05-02 has ${reason}.`]);
    });

    it("keeps other devices and days apart, oldest day first", () => {
        const { records, notes } = buildHistory([
            at("2024-05-02", 1, 1),
            at("2024-05-01", 2, 1, "laptop"),
            at("2024-05-01", 3, 1),
        ]);
        expect(records.map((r) => [r.dateKey, r.deviceId])).toEqual([
            ["2024-05-01", "desk"],
            ["2024-05-01", "laptop"],
            ["2024-05-02", "desk"],
        ]);
        expect(notes).toEqual([]);
    });
});
