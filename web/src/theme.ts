// SPDX-License-Identifier: GPL-3.0-or-later
// The page follows the system's light or dark setting, also when it changes while open.

const query = () => window.matchMedia("(prefers-color-scheme: dark)");

export function isDark(): boolean {
    return query().matches;
}

/** A color the style sheet defines as a custom property, as it stands now. */
export function cssColor(name: string): string {
    return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

export function onThemeChange(redraw: () => void): void {
    query().addEventListener("change", redraw);
}
