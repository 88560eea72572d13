// SPDX-License-Identifier: GPL-3.0-or-later
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer, { type Browser, type Page } from "puppeteer-core";

function chromiumPath(): string {
    const configured = process.env.TALLYRA_CHROMIUM;
    if (configured) return configured;
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
        try {
            return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
        } catch {
            // try the next name
        }
    }
    throw new Error("no Chromium found: install the package chromium or set TALLYRA_CHROMIUM");
}

export async function launchBrowser(): Promise<Browser> {
    // The closed network here refuses Chromium's own background connections.
    const args = [
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
    ];
    // Chromium's sandbox does not start as root; users run it unprivileged.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    return puppeteer.launch({
        executablePath: chromiumPath(),
        headless: true,
        userDataDir: mkdtempSync(join(tmpdir(), "tallyra-chromium-")),
        args,
    });
}

const gapiScript = "https://apis.google.com/js/api.js";
const gapiStandIn = readFileSync(join(import.meta.dirname, "gapi-iframes-stand-in.js"), "utf8");

/** A page whose requests for Google's iframe library get the local stand-in; all else goes through. */
export async function newPage(browser: Browser): Promise<Page> {
    const page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on("request", (request) => {
        if (request.url().startsWith(gapiScript))
            void request.respond({ status: 200, contentType: "text/javascript", body: gapiStandIn });
        else void request.continue();
    });
    return page;
}

/** Each row of a table as the texts of its cells (header row first). */
export async function tableText(page: Page, selector: string): Promise<string[][]> {
    return page.$$eval(`${selector} tr`, (rows) =>
        rows.map((row) => [...row.children].map((cell) => (cell.textContent ?? "").trim())),
    );
}

export async function text(page: Page, selector: string): Promise<string> {
    return page.$eval(selector, (node) => (node.textContent ?? "").trim());
}

/** Waits until `read` gives what `expected` is, or fails with the last value read. */
export async function eventually<T>(read: () => Promise<T>, expected: T, timeoutMs = 15_000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    let last: T = await read();
    while (JSON.stringify(last) !== JSON.stringify(expected) && Date.now() < deadline) {
        await new Promise((r) => setTimeout(r, 100));
        last = await read();
    }
    return last;
}
