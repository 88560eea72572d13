// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { levelOf } from "./calendar";

describe("levelOf", () => {
    it.each([
        [0, 100, 0],
        [1, 100, 1],
        [25, 100, 1],
        [26, 100, 2],
        [75, 100, 3],
        [76, 100, 4],
        [100, 100, 4],
    ])("shades %i of a busiest %i at level %i", (count, busiest, level) => expect(levelOf(count, busiest)).toBe(level));
});
