// SPDX-License-Identifier: GPL-3.0-or-later
// The view's choices in the page's address, so a link or a reload shows the same view.
import type { Grouping } from "./dates";
import { lastDaysChoices, type RangeChoice } from "./ranges";
import { isDateKey } from "./records";

export interface ViewState {
    range: RangeChoice;
    /** null: the grouping that suits the range's length. */
    grouping: Grouping | null;
    day: string | null;
    hidden: string[];
}

const groupings: Grouping[] = ["day", "week", "month"];
const names = ["range", "from", "to", "group", "day", "hide"];

function rangeOf(query: URLSearchParams): RangeChoice {
    const range = query.get("range");
    const from = query.get("from") ?? "";
    const to = query.get("to") ?? "";
    if (range === "all") return { kind: "all" };
    if (range === "custom" && isDateKey(from) && isDateKey(to)) return { kind: "custom", from, to };
    const days = Number(range);
    return { kind: "last", days: (lastDaysChoices as readonly number[]).includes(days) ? days : 7 };
}

export function readViewState(search: string): ViewState {
    const query = new URLSearchParams(search);
    const group = query.get("group") as Grouping | null;
    const day = query.get("day");
    const hide = query.get("hide");
    return {
        range: rangeOf(query),
        grouping: group && groupings.includes(group) ? group : null,
        day: day && isDateKey(day) ? day : null,
        hidden: hide ? hide.split(",").filter(Boolean) : [],
    };
}

/** `search` with the view's parameters replaced; the others (the emulators') stay. */
export function writeViewState(search: string, state: ViewState): string {
    const query = new URLSearchParams(search);
    for (const name of names) query.delete(name);
    const { range } = state;
    query.set("range", range.kind === "last" ? String(range.days) : range.kind);
    if (range.kind === "custom") {
        query.set("from", range.from);
        query.set("to", range.to);
    }
    if (state.grouping) query.set("group", state.grouping);
    if (state.day) query.set("day", state.day);
    if (state.hidden.length) query.set("hide", [...state.hidden].sort().join(","));
    const text = query.toString();
    return text ? `?${text}` : "";
}
