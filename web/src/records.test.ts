// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { isDateKey, recordFromDocument } from "./records";

const deviceInfo = { id: "desk", name: "Desk PC", osVersion: "Debian GNU/Linux 12" };
const document = {
    deviceId: "desk",
    date: "2024-05-01",
    dailyCount: 3,
    hourlyCounts: [1, 2, ...new Array(22).fill(0)],
    deviceInfo,
    lastUpdated: { seconds: 1 },
};

describe("recordFromDocument", () => {
    it("reads the app's document form and ignores other fields", () => {
        expect(recordFromDocument(document)).toEqual({
            deviceId: "desk",
            dateKey: "2024-05-01",
            dailyCount: 3,
            hourlyCounts: document.hourlyCounts,
            deviceInfo,
            lastUpdated: 1000,
        });
    });

    it("takes lastUpdated from an SDK timestamp and leaves it out when missing", () => {
        expect(recordFromDocument({ ...document, lastUpdated: { toMillis: () => 42 } })?.lastUpdated).toBe(42);
        expect(recordFromDocument({ ...document, lastUpdated: undefined })?.lastUpdated).toBeNull();
    });

    it.each([
        ["no deviceId", { deviceId: undefined }],
        ["a numeric date", { date: 20240501 }],
        ["a date that is a word", { date: "yesterday" }],
        ["a date that does not exist", { date: "2024-02-30" }],
        ["a date with a time", { date: "2024-05-01T00:00:00Z" }],
        ["a fractional dailyCount", { dailyCount: 2.5 }],
        ["a dailyCount in a string", { dailyCount: "3" }],
        ["a fractional hour", { hourlyCounts: [1, 0.5] }],
        ["hourlyCounts that are no list", { hourlyCounts: { 0: 1 } }],
        ["no deviceInfo", { deviceInfo: undefined }],
        ["deviceInfo without osVersion", { deviceInfo: { id: "desk", name: "Desk PC" } }],
        ["deviceInfo that is a list", { deviceInfo: ["desk", "Desk PC", "12"] }],
    ])("refuses a document with %s", (_, change) => {
        expect(recordFromDocument({ ...document, ...change })).toBeNull();
    });

    it.each([0, 12, 25])("takes %i hourly entries as they are", (length) => {
        expect(recordFromDocument({ ...document, hourlyCounts: new Array(length).fill(1) })?.hourlyCounts).toHaveLength(
            length,
        );
    });

    it("refuses what is not a map", () => {
        expect(recordFromDocument(null)).toBeNull();
        expect(recordFromDocument([document])).toBeNull();
    });
});

describe("isDateKey", () => {
    it.each([
        ["2024-02-29", true],
        ["2023-02-29", false],
        ["2024-13-01", false],
        ["24-05-01", false],
        ["2024-5-1", false],
    ])("%s -> %s", (text, expected) => expect(isDateKey(text)).toBe(expected));
});
