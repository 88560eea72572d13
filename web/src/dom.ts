// SPDX-License-Identifier: GPL-3.0-or-later

export function element<K extends keyof HTMLElementTagNameMap>(
    tag: K,
    props: Partial<HTMLElementTagNameMap[K]> = {},
    ...children: (Node | string)[]
): HTMLElementTagNameMap[K] {
    const node = Object.assign(document.createElement(tag), props);
    node.append(...children);
    return node;
}

/** Replaces a table's contents with one header row and the given body rows. */
export function fillTable(table: HTMLTableElement, header: (Node | string)[], rows: (Node | string)[][]): void {
    const head = element("tr", {}, ...header.map((title) => element("th", { scope: "col" }, title)));
    const body = rows.map(([first, ...rest]) =>
        element("tr", {}, element("th", { scope: "row" }, first), ...rest.map((cell) => element("td", {}, cell))),
    );
    table.replaceChildren(element("thead", {}, head), element("tbody", {}, ...body));
}

export function byId<T extends HTMLElement>(id: string): T {
    const node = document.getElementById(id);
    if (!node) throw new Error(`the page has no #${id}`);
    return node as T;
}

/** A small square of a device's color, the same beside its name wherever it is listed. */
export function swatch(color: string): HTMLSpanElement {
    const box = element("span", { className: "swatch" });
    box.style.setProperty("background", color);
    box.dataset.color = color;
    return box;
}
