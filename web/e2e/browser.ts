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

export interface Watch {
    /** Content-Security-Policy violations the page reported, as "directive blocked-url". */
    violations: string[];
}

/**
 * Collects the page's CSP violations, in every document it loads, and
 * records the dashboard's figures at every change of the page (before it is
 * painted) into `window.tallyraFrames` for `framesSeen`.
 */
export async function watchPage(page: Page): Promise<Watch> {
    const watch: Watch = { violations: [] };
    await page.exposeFunction("tallyraReportViolation", (text: string) => watch.violations.push(text));
    page.on("console", (message) => {
        if (/Content Security Policy/i.test(message.text())) watch.violations.push(message.text());
    });
    await page.evaluateOnNewDocument(() => {
        const w = window as unknown as { tallyraFrames: string[]; tallyraReportViolation(text: string): void };
        document.addEventListener("securitypolicyviolation", (e) =>
            w.tallyraReportViolation(`${e.violatedDirective} ${e.blockedURI}`),
        );
        w.tallyraFrames = [];
        const record = () => {
            const dashboard = document.getElementById("dashboard");
            if (!dashboard || dashboard.hidden) return;
            const ids = ["today-total", "range-total", "best-day", "daily-average", "average-label"];
            const csv = (document.getElementById("download-csv") as HTMLButtonElement | null)?.disabled
                ? "csv-off"
                : "csv-on";
            const frame = [
                dashboard.dataset.state,
                csv,
                ...ids.map((id) => document.getElementById(id)?.textContent ?? ""),
            ].join("|");
            if (w.tallyraFrames[w.tallyraFrames.length - 1] !== frame) w.tallyraFrames.push(frame);
        };
        new MutationObserver(record).observe(document, {
            subtree: true,
            childList: true,
            characterData: true,
            attributes: true,
        });
    });
    return watch;
}

/** The figure states recorded since the last call (see `watchPage`). */
export async function framesSeen(page: Page): Promise<string[]> {
    return page.evaluate(() => (window as unknown as { tallyraFrames: string[] }).tallyraFrames.splice(0));
}

const axeSource = readFileSync(join(import.meta.dirname, "../node_modules/axe-core/axe.min.js"), "utf8");

/** The serious and critical axe-core violations of the page as it stands, as "rule: target". */
export async function axeViolations(page: Page): Promise<string[]> {
    // Evaluated through the debugging protocol, which the page's CSP does not govern.
    await page.evaluate(axeSource);
    return page.evaluate(async () => {
        const axe = (
            window as unknown as {
                axe: {
                    run(
                        context: Document,
                    ): Promise<{ violations: { id: string; impact: string; nodes: { target: string[] }[] }[] }>;
                };
            }
        ).axe;
        const result = await axe.run(document);
        return result.violations
            .filter((v) => v.impact === "serious" || v.impact === "critical")
            .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(" ")}`));
    });
}
