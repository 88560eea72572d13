// SPDX-License-Identifier: GPL-3.0-or-later
// One way of writing numbers and times everywhere: the reader's own locale.

const counts = new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 });
const shares = new Intl.NumberFormat(undefined, { style: "percent", maximumFractionDigits: 1 });
const changes = new Intl.NumberFormat(undefined, {
    style: "percent",
    maximumFractionDigits: 0,
    signDisplay: "exceptZero",
});
const times = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

export const formatCount = (n: number): string => counts.format(Math.round(n));
export const formatShare = (fraction: number): string => shares.format(fraction);
export const formatChange = (fraction: number): string => changes.format(fraction);
export const formatTime = (ms: number): string => times.format(new Date(ms));
