// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { bucketsOf, defaultGrouping, keysBetween } from "./dates";
import { resolveRange } from "./ranges";

describe("resolveRange", () => {
    it.each([
        [{ kind: "last", days: 7 } as const, "2024-03-01", 7, ["2024-02-23", "2024-02-29"]],
        [
            { kind: "custom", from: "2024-02-28", to: "2024-03-02" } as const,
            "2024-02-28",
            4,
            ["2024-02-24", "2024-02-27"],
        ],
        // The ends may be given the wrong way round.
        [
            { kind: "custom", from: "2024-03-02", to: "2024-02-28" } as const,
            "2024-02-28",
            4,
            ["2024-02-24", "2024-02-27"],
        ],
    ])("covers %j", (choice, first, days, previous) => {
        const range = resolveRange(choice, "2024-03-07", "2020-01-01");
        expect(range.keys[0]).toBe(first);
        expect(range.keys).toHaveLength(days);
        expect(range.previous).toHaveLength(days);
        expect([range.previous![0], range.previous![days - 1]]).toEqual(previous);
    });

    it("covers all days since the first record, with nothing before it", () => {
        const range = resolveRange({ kind: "all" }, "2024-03-07", "2023-03-07");
        expect(range.keys).toHaveLength(367);
        expect(range.previous).toBeNull();
        expect(resolveRange({ kind: "all" }, "2024-03-07", null).keys).toEqual(["2024-03-07"]);
    });
});

describe("bucketsOf", () => {
    const keys = keysBetween("2024-02-28", "2024-03-12"); // Wednesday to Tuesday

    it("groups weeks from Monday, the first one cut to the range", () => {
        expect(bucketsOf(keys, "week").map((b) => [b.label, b.keys.length])).toEqual([
            ["2024-02-26", 5],
            ["2024-03-04", 7],
            ["2024-03-11", 2],
        ]);
    });

    it("groups months and keeps days as they are", () => {
        expect(bucketsOf(keys, "month").map((b) => [b.label, b.keys.length])).toEqual([
            ["2024-02", 2],
            ["2024-03", 12],
        ]);
        expect(bucketsOf(keys, "day")).toHaveLength(14);
    });

    it.each([
        [30, "day"],
        [365, "week"],
        [1000, "month"],
    ])("draws %i days by %s", (days, grouping) => expect(defaultGrouping(days)).toBe(grouping));
});
