// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { colorOf, colorSlots, hashOf, paletteSize } from "./colors";

const device = (id: string, firstKey = "2024-01-01") => ({ id, firstKey });

describe("colorSlots", () => {
    it("gives a device the slot of its id's hash", () => {
        expect(colorSlots([device("alice-desk")]).get("alice-desk")).toBe(hashOf("alice-desk") % paletteSize);
    });

    it("keeps every device's slot when a newer device appears, and gives the newcomer a free one", () => {
        const old = Array.from({ length: 6 }, (_, i) => device(`device-${i}`, `2024-01-0${i + 1}`));
        const before = colorSlots(old);
        // Newcomers whose hash slot is taken, and whose id sorts first.
        for (const id of ["a", "0", "device-", "zz-new"]) {
            const after = colorSlots([device(id, "2024-06-01"), ...old]);
            for (const d of old) expect(after.get(d.id)).toBe(before.get(d.id));
            expect([...before.values()]).not.toContain(after.get(id));
        }
    });

    it("tells apart as many devices as the palette has colors", () => {
        const many = Array.from({ length: paletteSize }, (_, i) => device(`pc-${i}`));
        expect(new Set(colorSlots(many).values()).size).toBe(paletteSize);
        expect(colorSlots([...many, device("one-more", "2025-01-01")]).get("one-more")).toBeLessThan(paletteSize);
    });
});

describe("colorOf", () => {
    // WCAG relative luminance and contrast.
    const luminance = (hex: string) => {
        const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
        const linear = (c: number) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const contrast = (a: string, b: string) => {
        const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
        return (hi + 0.05) / (lo + 0.05);
    };

    it.each([
        [false, "#ffffff"],
        [true, "#111827"],
    ])("stands out at 3:1 on the page (dark: %s)", (dark, paper) => {
        for (let slot = 0; slot < paletteSize; slot++)
            expect(contrast(colorOf(slot, dark), paper)).toBeGreaterThanOrEqual(3);
    });
});
