// SPDX-License-Identifier: GPL-3.0-or-later
// Each device keeps one color wherever it is drawn and whatever else syncs:
// the color comes from a hash of its id, not from its place in a list.

/** Same hues twice: for a light page (darker tones) and a dark one (lighter tones), each at 3:1 or more. */
const light = [
    "#2563eb",
    "#c2410c",
    "#15803d",
    "#9333ea",
    "#be123c",
    "#0f766e",
    "#a16207",
    "#db2777",
    "#4f46e5",
    "#57534e",
];
const dark = [
    "#60a5fa",
    "#fb923c",
    "#4ade80",
    "#c084fc",
    "#fb7185",
    "#2dd4bf",
    "#facc15",
    "#f472b6",
    "#a5b4fc",
    "#d6d3d1",
];
export const paletteSize = light.length;

/** 32-bit FNV-1a of the text's UTF-16 units. */
export function hashOf(text: string): number {
    let hash = 0x811c9dc5;
    for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193) >>> 0;
    return hash;
}

/**
 * A palette slot per device. Each device takes its hash's slot or the next
 * free one, oldest device (by first record) first, so a device that appears
 * later never takes the slot of one already drawn.
 */
export function colorSlots(devices: { id: string; firstKey: string }[]): Map<string, number> {
    const order = [...devices].sort((a, b) => a.firstKey.localeCompare(b.firstKey) || a.id.localeCompare(b.id));
    const slots = new Map<string, number>();
    const taken = new Set<number>();
    for (const device of order) {
        let slot = hashOf(device.id) % paletteSize;
        // Past a full palette, colors repeat from the hash slot.
        for (let tries = 0; taken.has(slot) && tries < paletteSize; tries++) slot = (slot + 1) % paletteSize;
        if (taken.size < paletteSize) taken.add(slot);
        slots.set(device.id, slot);
    }
    return slots;
}

export function colorOf(slot: number, darkPage: boolean): string {
    return (darkPage ? dark : light)[slot % paletteSize];
}
