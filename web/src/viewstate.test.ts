// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { readViewState, type ViewState, writeViewState } from "./viewstate";

describe("view state in the address", () => {
    it.each<[string, ViewState]>([
        ["", { range: { kind: "last", days: 7 }, grouping: null, day: null, hidden: [] }],
        [
            "?range=365&group=month&day=2024-05-01&hide=b,a",
            { range: { kind: "last", days: 365 }, grouping: "month", day: "2024-05-01", hidden: ["b", "a"] },
        ],
        ["?range=all", { range: { kind: "all" }, grouping: null, day: null, hidden: [] }],
        [
            "?range=custom&from=2024-01-01&to=2024-02-01",
            { range: { kind: "custom", from: "2024-01-01", to: "2024-02-01" }, grouping: null, day: null, hidden: [] },
        ],
        // What is not understood falls back to the first view.
        [
            "?range=12&group=year&day=2024-02-30",
            { range: { kind: "last", days: 7 }, grouping: null, day: null, hidden: [] },
        ],
        ["?range=custom&from=2024-01-01", { range: { kind: "last", days: 7 }, grouping: null, day: null, hidden: [] }],
    ])("reads %s", (search, state) => expect(readViewState(search)).toEqual(state));

    it("writes the view and keeps the other parameters", () => {
        const search = writeViewState("?authEmulator=127.0.0.1:1&range=7&day=2024-01-01", {
            range: { kind: "custom", from: "2024-01-01", to: "2024-03-01" },
            grouping: "week",
            day: null,
            hidden: ["z", "a b"],
        });
        expect(search).toBe(
            "?authEmulator=127.0.0.1%3A1&range=custom&from=2024-01-01&to=2024-03-01&group=week&hide=a+b%2Cz",
        );
        expect(readViewState(search).hidden).toEqual(["a b", "z"]);
    });
});
