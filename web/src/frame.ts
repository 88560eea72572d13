// SPDX-License-Identifier: GPL-3.0-or-later
// One drawing of the dashboard: what every part of it is drawn from.
import type { ResolvedRange } from "./ranges";
import type { TypingRecord } from "./records";
import { dayRows, type Device } from "./series";

/** What one drawing works from: the range, its records and the devices drawn. */
export interface Frame {
    today: string;
    range: ResolvedRange;
    inRange: TypingRecord[];
    /** The devices not unticked, whether or not they have records in the range. */
    visible: Device[];
    /** Of those, the ones with records in the range: the charts' and tables' devices. */
    shown: Device[];
    color: (device: Device) => string;
}

/** The shown devices' total of each day of the range. */
export function totalsByDay(frame: Frame): Map<string, number> {
    return new Map(dayRows(frame.inRange, frame.range.keys, frame.shown).map((row) => [row.dateKey, row.total]));
}
