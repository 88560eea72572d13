// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { dateKeyOf, msUntilNextDay, rangeKeys, weekdayOf } from "./dates";

describe("dates", () => {
    it("names days in UTC whatever the local zone", () => {
        // 2 May 08:00 at UTC+9 is still 1 May in UTC.
        expect(dateKeyOf(new Date("2024-05-02T08:00:00+09:00"))).toBe("2024-05-01");
        expect(dateKeyOf(new Date("2024-05-01T23:30:00-05:00"))).toBe("2024-05-02");
    });

    it("lists a range oldest first, across month, year and leap day", () => {
        expect(rangeKeys("2024-03-01", 3)).toEqual(["2024-02-28", "2024-02-29", "2024-03-01"]);
        expect(rangeKeys("2025-01-01", 2)).toEqual(["2024-12-31", "2025-01-01"]);
        const year = rangeKeys("2024-12-31", 365);
        expect(year[0]).toBe("2024-01-02");
        expect(new Set(year).size).toBe(365);
    });

    it("counts weekdays from Monday", () => {
        expect(weekdayOf("2024-04-29")).toBe(0); // a Monday
        expect(weekdayOf("2024-05-05")).toBe(6); // a Sunday
    });

    it("knows when the UTC day ends", () => {
        expect(msUntilNextDay(new Date("2024-05-01T23:59:59.000Z"))).toBe(1000);
        expect(msUntilNextDay(new Date("2024-05-01T00:00:00.000Z"))).toBe(86_400_000);
    });
});
