// SPDX-License-Identifier: GPL-3.0-or-later
// The built page in Chromium against the Hosting, Auth and Firestore emulators
// (Firestore with the shipped rules): sign-in through the Auth emulator's
// Google page, the charts' data as the page holds it, another user's records
// kept out, a live update after the desktop app's next write, the documents
// read per visit, the site's headers and what the page shows while loading.
import { mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { join } from "node:path";
import type { Browser, Page } from "puppeteer-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import {
    axeViolations,
    eventually,
    framesSeen,
    launchBrowser,
    newPage,
    tableText,
    text,
    type Watch,
    watchPage,
} from "./browser";
import {
    authHost,
    createAccount,
    firestoreHost,
    hours,
    listRecords,
    resetEmulators,
    type SeedRecord,
    uidOf,
    writeFields,
    writeRecord,
} from "./cloud";
import { FirestoreProxy } from "./firestore-proxy";
import { HostingEmulator, repoRoot } from "./hosting";

const artifacts = join(
    process.env.TALLYRA_ARTIFACTS_DIR ?? join(repoRoot, "build/default/test-artifacts"),
    "web-dashboard",
);
const dayMs = 86_400_000;
const key = (daysAgo: number) => new Date(Date.now() - daysAgo * dayMs).toISOString().slice(0, 10);
const today = key(0);
const alice = "alice@example.com";

const recordOf =
    (deviceId: string, deviceName: string) =>
    (dateKey: string, dailyCount: number, hourlyCounts: number[]): SeedRecord => ({
        deviceId,
        deviceName,
        dateKey,
        dailyCount,
        hourlyCounts,
    });
const desk = recordOf("alice-desk", "Desk PC");
const laptop = recordOf("alice-laptop", "Laptop");

const aliceRecords = [
    desk(key(0), 120, hours({ 9: 100, 10: 20 })),
    desk(key(1), 300, hours({ 14: 300 })),
    desk(key(3), 50, hours({ 8: 50 })),
    desk(key(10), 1000, hours({ 20: 1000 })),
    laptop(key(0), 80, hours({ 9: 30, 22: 50 })),
    // A record with only 12 hours: the hours it lacks show as 0.
    laptop(key(2), 200, hours({ 11: 200 }, 12)),
    laptop(key(400), 5000, hours({ 12: 5000 })),
];
const bobRecord = recordOf("bob-pc", "Bob's PC")(today, 777, hours({ 9: 777 }));

let hosting: HostingEmulator;
let browser: Browser;
let page: Page;
let proxy: FirestoreProxy;
let watch: Watch;
let aliceUid: string;
let bobUid: string;

function pageUrl(): string {
    const emulators = new URLSearchParams({
        authEmulator: new URL(authHost()).host,
        firestoreEmulator: proxy.host,
    });
    return `${hosting.origin}/dashboard?${emulators}`;
}

async function screenshot(name: string): Promise<void> {
    await page.screenshot({ path: join(artifacts, `${name}.png`), fullPage: true });
}

/** Signs in from the keyboard through the Auth emulator's stand-in for Google's page. */
async function signInWithKeyboard(email: string, name: string): Promise<void> {
    const popup = new Promise<Page>((done) => page.once("popup", (p) => p && done(p)));
    await page.focus("#sign-in");
    await page.keyboard.press("Enter");
    const google = await popup;
    await google.waitForSelector("#add-account-button button", { visible: true });
    await google.click("#add-account-button button");
    await google.type("#email-input", email);
    await google.type("#display-name-input", name);
    await google.click("#sign-in");
    await page.waitForSelector("#dashboard:not([hidden])", { timeout: 20_000 });
}

async function idToken(): Promise<string> {
    return page.evaluate(
        () =>
            new Promise<string>((done, fail) => {
                const open = indexedDB.open("firebaseLocalStorageDb");
                open.onerror = () => fail(open.error);
                open.onsuccess = () => {
                    const read = open.result
                        .transaction("firebaseLocalStorage")
                        .objectStore("firebaseLocalStorage")
                        .getAll();
                    read.onsuccess = () => done(read.result[0].value.stsTokenManager.accessToken);
                    read.onerror = () => fail(read.error);
                };
            }),
    );
}

const visible = (selector: string) => page.$eval(selector, (node) => node.checkVisibility());
const heatmapTotal = async () =>
    (await tableText(page, "#heatmap"))
        .slice(1)
        .flatMap((row) => row.slice(1).map((cell) => Number(cell.replaceAll(",", ""))))
        .reduce((a, b) => a + b, 0);
const figures = async () => [
    await text(page, "#today-total"),
    await text(page, "#best-day"),
    await text(page, "#daily-average"),
];
const ready = () => page.waitForSelector('#dashboard[data-state="ready"]', { timeout: 30_000 });
/** Each device's color as the legend (the device choices) shows it. */
const legendColors = () =>
    page.$$eval("#devices label", (labels) =>
        Object.fromEntries(
            labels.map((l) => [l.textContent?.trim() ?? "", (l.querySelector(".swatch") as HTMLElement).dataset.color]),
        ),
    );
const tableColors = (selector: string) =>
    page.$$eval(`${selector} .legend-entry`, (cells) =>
        Object.fromEntries(
            cells.map((c) => [c.textContent?.trim() ?? "", (c.querySelector(".swatch") as HTMLElement).dataset.color]),
        ),
    );
async function chooseRange(value: string): Promise<void> {
    await page.click(`input[name="range"][value="${value}"]`);
    await page.waitForFunction((v) => new URL(location.href).searchParams.get("range") === v, {}, value);
}
async function setDate(selector: string, value: string): Promise<void> {
    await page.$eval(
        selector,
        (input, v) => {
            (input as HTMLInputElement).value = v;
            input.dispatchEvent(new Event("change", { bubbles: true }));
        },
        value,
    );
}

beforeAll(async () => {
    rmSync(artifacts, { recursive: true, force: true });
    mkdirSync(artifacts, { recursive: true });
    await resetEmulators();
    proxy = await FirestoreProxy.start(firestoreHost());
    const auth = authHost();
    hosting = await HostingEmulator.start({ "connect-src": [auth, `http://${proxy.host}`], "frame-src": [auth] });
    browser = await launchBrowser();
    page = await newPage(browser);
    watch = await watchPage(page);
    await page.setViewport({ width: 1100, height: 900 });
    bobUid = await createAccount("bob@example.com");
    await writeRecord(bobUid, bobRecord);
});

afterAll(async () => {
    await browser?.close();
    hosting?.stop();
    proxy?.stop();
});

describe("dashboard", () => {
    it("shows a sign-in button and what the page is for while signed out, with only the sign-in's code", async () => {
        const scripts: string[] = [];
        const onRequest = (request: { url(): string }) => {
            const path = new URL(request.url()).pathname;
            if (path.endsWith(".js") && path.startsWith("/assets/")) scripts.push(path);
        };
        page.on("request", onRequest);
        await page.goto(pageUrl());
        await page.waitForSelector("#signed-out:not([hidden])");
        page.off("request", onRequest);
        expect(await text(page, "#sign-in")).toBe("Sign in with Google");
        expect(await text(page, "#signed-out p")).toMatch(/keystroke counts from every device/);
        expect(await visible("#dashboard")).toBe(false);
        expect(await visible("#sign-out")).toBe(false);
        await screenshot("signed-out");

        // The budget: what a signed-out visitor downloads, compressed as it travels.
        const gzipBytes = scripts.map((path) => gzipSync(readFileSync(join(repoRoot, "web/dist", path))).length);
        expect(gzipBytes.reduce((a, b) => a + b, 0)).toBeLessThanOrEqual(60 * 1024);
        const loaded = scripts.map((path) => readFileSync(join(repoRoot, "web/dist", path), "utf8")).join("");
        expect(loaded).not.toContain("firestore.googleapis.com");
        expect(readdirSync(join(repoRoot, "web/dist/assets")).some((name) => /^signed-in-.*\.js$/.test(name))).toBe(
            true,
        );
    });

    it.each(["light", "dark"])("has no serious accessibility fault while signed out (%s)", async (scheme) => {
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        expect(await axeViolations(page)).toEqual([]);
        if (scheme === "dark") await screenshot("signed-out-dark");
        await page.emulateMediaFeatures([]);
    });

    it("serves the page at /dashboard and sends the site's root there", async () => {
        const root = await fetch(`${hosting.origin}/`, { redirect: "manual" });
        expect(root.status).toBe(302);
        expect(new URL(root.headers.get("location") ?? "", hosting.origin).pathname).toBe("/dashboard");
        // The page is checked on every visit, so it never names assets that a newer deploy removed.
        const page = await fetch(`${hosting.origin}/dashboard`);
        expect(page.headers.get("cache-control")).toBe("no-cache");
        const script = /src="(\/assets\/[^"]+\.js)"/.exec(await page.text())?.[1];
        const asset = await fetch(`${hosting.origin}${script}`);
        expect(asset.status).toBe(200);
        expect(asset.headers.get("cache-control")).toMatch(/immutable/);
    });

    it("sends a strict Content-Security-Policy and the other safety headers", async () => {
        const answer = await fetch(`${hosting.origin}/dashboard`);
        const policy = answer.headers.get("content-security-policy") ?? "";
        expect(policy).toMatch(/frame-ancestors 'none'/);
        expect(policy).toMatch(/script-src 'self' https:\/\/apis\.google\.com( |;)/);
        expect(policy).toMatch(/default-src 'none'/);
        expect(policy).not.toMatch(/unsafe-inline|unsafe-eval/);
        expect(answer.headers.get("referrer-policy")).toBe("strict-origin-when-cross-origin");
        expect(answer.headers.get("permissions-policy")).toMatch(/camera=\(\)/);
        expect(answer.headers.get("x-frame-options")).toBe("DENY");
    });

    it("signs in and draws the signed-in user's records of the last 7 days, reading each document once", async () => {
        await signInWithKeyboard(alice, "Alice");
        aliceUid = await uidOf(alice);
        await ready();
        proxy.newVisit();
        for (const record of aliceRecords) await writeRecord(aliceUid, record);
        // A document that is not a record is left out.
        await writeFields(`users/${aliceUid}/typing_records/broken_${today}`, {
            deviceId: { stringValue: "broken" },
            date: { stringValue: today },
            dailyCount: { integerValue: "999" },
        });
        await eventually(() => text(page, "#today-total"), "200");
        expect(proxy.newVisit()).toEqual({ listens: 0, resumed: 0, documents: aliceRecords.length + 1 });

        // The next visit opens one listener and asks only for what changed since its cached copy.
        await page.reload();
        await ready();
        expect(proxy.newVisit()).toMatchObject({ listens: 1, resumed: 1 });

        const days = [6, 5, 4, 3, 2, 1, 0].map(key);
        const perDay: Record<string, [number, number]> = {
            [key(0)]: [120, 80],
            [key(1)]: [300, 0],
            [key(2)]: [0, 200],
            [key(3)]: [50, 0],
        };
        const daily = [
            ["Date (UTC)", "Desk PC", "Laptop"],
            ...days.map((d) => [d, ...(perDay[d] ?? [0, 0]).map(String)]),
        ];
        expect(await tableText(page, "#daily-data")).toEqual(daily);
        expect(await figures()).toEqual(["200", `300 on ${key(1)}`, "107"]);
        expect(await text(page, "#typing-average")).toBe("188");
        expect(await text(page, "#current-streak")).toBe(`4 days (${key(3)} to ${today})`);
        expect(await text(page, "#account-name")).toBe(alice);
        expect(await text(page, "#status")).toMatch(/^Live/);
        expect(await visible("#sign-in")).toBe(false);
        expect((await tableText(page, "#per-device")).slice(1).map((row) => row.slice(0, 3))).toEqual([
            ["Desk PC", "470", "62.7%"],
            ["Laptop", "280", "37.3%"],
        ]);

        const hoursRows = (await tableText(page, "#hours-data")).slice(1);
        expect(hoursRows).toHaveLength(24);
        expect(hoursRows.filter((row) => row.slice(1).some((c) => c !== "0"))).toEqual([
            ["09:00", "100", "30"],
            ["10:00", "20", "0"],
            ["22:00", "0", "50"],
        ]);

        const dayTable = await tableText(page, "#days");
        expect(dayTable[0]).toEqual(["Date (UTC)", "Desk PC", "Laptop", "Total"]);
        expect(dayTable[1]).toEqual([today, "120", "80", "200"]);
        expect(dayTable).toHaveLength(8);
        expect(await page.$$eval("#calendar .day", (cells) => cells.length)).toBe(7);
        await screenshot("seven-days");
    });

    it("shows a chosen day's hours, missing hours as 0, and keeps the day in the address", async () => {
        await setDate("#day", key(2));
        await page.waitForFunction((k) => document.getElementById("hours-title")?.textContent?.includes(k), {}, key(2));
        const rows = (await tableText(page, "#hours-data")).slice(1);
        expect(rows).toHaveLength(24);
        expect(rows.filter((row) => row.slice(1).some((c) => c !== "0"))).toEqual([["11:00", "0", "200"]]);
        expect(rows[23]).toEqual(["23:00", "0", "0"]);
        expect(new URL(page.url()).searchParams.get("day")).toBe(key(2));
        // A calendar day chooses too.
        await page.click(`#calendar [data-key="${key(1)}"]`);
        await page.waitForFunction((k) => document.getElementById("hours-title")?.textContent?.includes(k), {}, key(1));
    });

    it("sums the range by weekday and hour", async () => {
        const grid = await tableText(page, "#heatmap");
        const weekday = (k: string) => (new Date(`${k}T00:00:00Z`).getUTCDay() + 6) % 7;
        const cell = (k: string, hour: number) => grid[1 + weekday(k)][1 + hour];
        expect(cell(key(0), 9)).toBe("130");
        expect(cell(key(1), 14)).toBe("300");
        expect(cell(key(2), 11)).toBe("200");
        expect(await heatmapTotal()).toBe(750);
    });

    it("widens the range from the keyboard without reading again and without a frame of wrong figures", async () => {
        const reads = { ...proxy.counts };
        await framesSeen(page);
        await page.focus('input[name="range"][value="7"]');
        await page.keyboard.press("ArrowRight");
        await eventually(() => text(page, "#best-day"), `1,000 on ${key(10)}`);
        expect(await figures()).toEqual(["200", `1,000 on ${key(10)}`, "58"]);
        expect((await tableText(page, "#daily-data")).length).toBe(31);

        await page.keyboard.press("ArrowRight");
        await eventually(() => text(page, "#average-label"), "Daily average over 365 days");
        const rows = await tableText(page, "#days");
        expect(rows).toHaveLength(366);
        expect(rows.some((row) => row[0] === key(400))).toBe(false);
        expect(await text(page, "#daily-average")).toBe("5");
        // A year reads by weeks.
        expect(await text(page, "#daily-title")).toBe("Keystrokes per week");
        expect((await tableText(page, "#daily-data")).length).toBeGreaterThanOrEqual(53);
        expect(await text(page, "#previous-change")).toBe("5,000 before (-65%)");
        await screenshot("year-by-weeks");

        const seen = await framesSeen(page);
        const figureSets = seen.map((frame) => frame.split("|").slice(2, 6).join("|"));
        expect(new Set(figureSets)).toEqual(
            new Set([`200|1,750|1,000 on ${key(10)}|58`, `200|1,750|1,000 on ${key(10)}|5`]),
        );
        expect(seen.every((frame) => frame.startsWith("ready|csv-on|"))).toBe(true);
        expect(proxy.counts).toEqual(reads);
    });

    it("reaches back to the first record, by months or a range of dates", async () => {
        await chooseRange("all");
        await eventually(() => text(page, "#average-label"), "Daily average over 401 days");
        expect(await text(page, "#daily-average")).toBe("17");
        expect(await text(page, "#typing-average")).toBe("1,125");
        expect(await text(page, "#previous-change")).toBe("–");
        await page.select("#grouping", "month");
        await eventually(() => text(page, "#daily-title"), "Keystrokes per month");
        expect(
            (await tableText(page, "#daily-data"))
                .slice(1)
                .reduce((sum, row) => sum + Number(row[2].replaceAll(",", "")), 0),
        ).toBe(5280);
        await screenshot("all-by-months");

        await chooseRange("custom");
        await setDate("#range-from", key(401));
        await setDate("#range-to", key(399));
        await eventually(() => text(page, "#range-total"), "5,000");
        expect(await text(page, "#average-label")).toBe("Daily average over 3 days");
        const url = new URL(page.url());
        expect([url.searchParams.get("from"), url.searchParams.get("to")]).toEqual([key(401), key(399)]);

        // A reload shows the same view.
        await page.reload();
        await ready();
        expect(await text(page, "#range-total")).toBe("5,000");
        expect(await page.$eval('input[name="range"][value="custom"]', (r) => (r as HTMLInputElement).checked)).toBe(
            true,
        );
        await page.select("#grouping", "");
        await chooseRange("7");
    });

    it("hides a device from every view when it is unticked, also after the next snapshot and a reload", async () => {
        await page.click('input[name="device"][value="alice-laptop"]');
        await eventually(() => text(page, "#today-total"), "120");
        expect((await tableText(page, "#daily-data"))[0]).toEqual(["Date (UTC)", "Desk PC"]);
        expect((await tableText(page, "#days"))[0]).toEqual(["Date (UTC)", "Desk PC", "Total"]);
        expect((await tableText(page, "#per-device")).slice(1).map((row) => row[0])).toEqual(["Desk PC"]);
        expect(await heatmapTotal()).toBe(470);
        expect(new URL(page.url()).searchParams.get("hide")).toBe("alice-laptop");

        const reads = proxy.counts.documents;
        await writeRecord(aliceUid, laptop(key(5), 40, hours({ 3: 40 })));
        await eventually(async () => proxy.counts.documents, reads + 1);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
        expect(await text(page, "#range-total")).toBe("470");
        expect((await tableText(page, "#daily-data"))[0]).toEqual(["Date (UTC)", "Desk PC"]);
        await page.reload();
        await ready();
        expect(await text(page, "#today-total")).toBe("120");
        expect(
            await page.$eval('input[name="device"][value="alice-laptop"]', (b) => (b as HTMLInputElement).checked),
        ).toBe(false);
        await page.click('input[name="device"][value="alice-laptop"]');
        await eventually(() => text(page, "#today-total"), "200");
    });

    it("downloads the range's records as CSV with their hours", async () => {
        const downloads = join(artifacts, "downloads");
        mkdirSync(downloads, { recursive: true });
        const cdp = await page.createCDPSession();
        await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
        await page.click("#download-csv");
        const name = `tallyra-${key(6)}-to-${today}.csv`;
        await eventually(async () => readdirSync(downloads).includes(name), true);
        const lines = readFileSync(join(downloads, name), "utf8").split("\r\n");
        const hourNames = Array.from({ length: 24 }, (_, h) => `h${String(h).padStart(2, "0")}`);
        expect(lines[0]).toBe(["date", "deviceId", "deviceName", "dailyCount", ...hourNames].join(","));
        expect(lines.slice(1, -1).map((line) => line.split(",").slice(0, 4).join(","))).toEqual([
            `${key(5)},alice-laptop,Laptop,40`,
            `${key(3)},alice-desk,Desk PC,50`,
            `${key(2)},alice-laptop,Laptop,200`,
            `${key(1)},alice-desk,Desk PC,300`,
            `${today},alice-desk,Desk PC,120`,
            `${today},alice-laptop,Laptop,80`,
        ]);
        expect(lines[5].split(",").slice(4)).toEqual(hours({ 9: 100, 10: 20 }).map(String));
        expect(lines[lines.length - 1]).toBe("");
    });

    it("never shows another user's records, and the rules refuse to read them", async () => {
        const body = await page.evaluate(() => document.body.innerText);
        expect(body).not.toContain("Bob's PC");
        expect(body).not.toContain("777");
        expect(body).not.toContain("broken");
        const token = await idToken();
        expect((await listRecords(bobUid, token)).status).toBe(403);
        expect((await listRecords(aliceUid, token)).status).toBe(200);
    });

    it("moves today's bar when the desktop app writes again", async () => {
        const token = await idToken();
        await writeRecord(aliceUid, desk(today, 125, hours({ 9: 105, 10: 20 })), token);
        expect(await eventually(() => text(page, "#today-total"), "205")).toBe("205");
        expect((await tableText(page, "#daily-data"))[7]).toEqual([today, "125", "80"]);
        expect(await text(page, "#status")).toMatch(/^Live/);
        await screenshot("live-update");
    });

    it("keeps a second document of a device and day from replacing the real one, and leaves out impossible counts", async () => {
        const older = new Date(Date.now() - 3_600_000).toISOString();
        await writeRecord(
            aliceUid,
            { ...desk(today, 60, hours({ 9: 60 })), lastUpdated: older },
            undefined,
            `copy-${today}`,
        );
        await writeRecord(aliceUid, desk(key(4), -5, hours({})), undefined, `negative-${today}`);
        await eventually(() => page.$$eval("#notes li", (items) => items.length), 3);
        expect(await text(page, "#today-total")).toBe("205");
        const notes = await page.$$eval("#notes li", (items) => items.map((i) => i.textContent));
        expect(notes).toEqual(
            expect.arrayContaining([
                `Left out: the record of Desk PC on ${key(4)} has a negative count.`,
                `Desk PC on ${today} has 2 documents; the one with 125 is shown.`,
            ]),
        );
    });

    it("keeps each device's color when another device appears, the same in every chart, table and legend", async () => {
        const before = await legendColors();
        expect(Object.keys(before)).toEqual(["Desk PC", "Laptop"]);
        await writeRecord(aliceUid, recordOf("alice-tablet", "Tablet")(today, 10, hours({ 12: 10 })));
        await eventually(async () => Object.keys(await legendColors()).length, 3);
        const after = await legendColors();
        expect({ "Desk PC": after["Desk PC"], Laptop: after.Laptop }).toEqual(before);
        expect(new Set(Object.values(after)).size).toBe(3);
        for (const table of ["#daily-data", "#hours-data", "#per-device"])
            expect(await tableColors(table)).toEqual(after);
    });

    it("follows the system's dark mode while open, with no serious accessibility fault in either", async () => {
        expect(await axeViolations(page)).toEqual([]);
        const light = await legendColors();
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
        await eventually(async () => JSON.stringify(await legendColors()) !== JSON.stringify(light), true);
        const dark = await legendColors();
        expect(await tableColors("#daily-data")).toEqual(dark);
        expect(await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor)).toBe(
            "rgb(17, 24, 39)",
        );
        expect(await axeViolations(page)).toEqual([]);
        await screenshot("dark");
        await page.emulateMediaFeatures([]);
    });

    it("shows nothing but a loading state while a slow connection brings the records", async () => {
        // The cached copy is behind the server by one record.
        await writeRecord(aliceUid, desk(key(1), 310, hours({ 14: 310 })));
        await new Promise((r) => setTimeout(r, 500));
        proxy.delayMs = 400;
        try {
            proxy.newVisit();
            await page.reload();
            await page.waitForSelector("#controls:not([inert])");
            expect(await page.$eval("#dashboard", (d) => (d as HTMLElement).dataset.state)).toBe("loading");
            expect(await page.$eval("#download-csv", (b) => (b as HTMLButtonElement).disabled)).toBe(true);
            expect(await text(page, "#status")).toBe("Reading your records…");
            await screenshot("loading");
            await page.click('input[name="range"][value="365"]');
            await ready();
            expect(proxy.newVisit()).toMatchObject({ listens: 1, resumed: 1 });
        } finally {
            proxy.delayMs = 0;
        }
        expect(await text(page, "#status")).toMatch(/^Live/);
        const final = `ready|csv-on|215|1,815|1,000 on ${key(10)}|5`;
        const seen = await framesSeen(page);
        expect(seen[seen.length - 1].split("|").slice(0, 6).join("|")).toBe(final);
        for (const frame of seen) {
            const fields = frame.split("|");
            if (fields[0] === "loading") expect(fields.slice(1, 6)).toEqual(["csv-off", "…", "…", "…", "…"]);
            else expect(fields.slice(0, 6).join("|")).toBe(final);
        }
        await chooseRange("7");
    });

    it("says when the connection is lost, keeps the figures as they were, and goes live again", async () => {
        proxy.cut(true);
        await page.setOfflineMode(true);
        try {
            await page.waitForFunction(
                () => document.getElementById("status")?.textContent?.startsWith("The connection was lost at"),
                {
                    timeout: 30_000,
                },
            );
            expect(await page.$eval("#dashboard", (d) => (d as HTMLElement).dataset.state)).toBe("ready");
            expect(await text(page, "#today-total")).toBe("215");
        } finally {
            proxy.cut(false);
            await page.setOfflineMode(false);
        }
        await page.waitForFunction(() => document.getElementById("status")?.textContent?.startsWith("Live"), {
            timeout: 30_000,
        });
    });

    it("fits a phone's width", async () => {
        await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
        await page.reload();
        await ready();
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        expect(overflow).toBeLessThanOrEqual(0);
        expect(await axeViolations(page)).toEqual([]);
        await screenshot("phone");
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
        await screenshot("phone-dark");
        await page.emulateMediaFeatures([]);
        // Leaving the phone's touch screen reloads the page.
        await page.setViewport({ width: 1100, height: 900 });
        await page.waitForSelector("#sign-out", { visible: true });
        await ready();
    });

    it("signs out back to the sign-in button and leaves no records in the browser", async () => {
        // Signing out reloads the page: wait for the new page's sign-in button, not the old one's.
        await page.evaluate(() => ((window as unknown as { beforeSignOut: boolean }).beforeSignOut = true));
        await page.click("#sign-out");
        await page.waitForFunction(
            () =>
                !(window as unknown as { beforeSignOut?: boolean }).beforeSignOut &&
                document.readyState === "complete" &&
                document.getElementById("signed-out")?.hidden === false,
        );
        expect(await visible("#dashboard")).toBe(false);
        expect(await visible("#sign-out")).toBe(false);
        const stores = await page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name ?? ""));
        expect(stores.filter((name) => name.includes("firestore"))).toEqual([]);
    });

    it("draws streaks and the calendar of a history with gaps", async () => {
        const carol = recordOf("carol-pc", "Carol's PC");
        // Typing 0-2, 5-11 and 20-29 days ago, and 500 on day 40; day 3 has a record without typing.
        const typed = [
            0,
            1,
            2,
            ...Array.from({ length: 7 }, (_, i) => 5 + i),
            ...Array.from({ length: 10 }, (_, i) => 20 + i),
        ];
        await signInWithKeyboard("carol@example.com", "Carol");
        const uid = await uidOf("carol@example.com");
        await ready();
        expect(await visible("#empty")).toBe(true);
        for (const day of typed) await writeRecord(uid, carol(key(day), 100, hours({ 10: 100 })));
        await writeRecord(uid, carol(key(3), 0, hours({})));
        await writeRecord(uid, carol(key(40), 500, hours({ 10: 500 })));
        // A device silent in the range still counts in the period before it.
        await writeRecord(uid, recordOf("carol-old", "Old laptop")(key(45), 50, hours({ 10: 50 })));
        await chooseRange("30");
        await eventually(() => text(page, "#range-total"), "2,000");
        expect(await visible("#empty")).toBe(false);
        expect(await text(page, "#current-streak")).toBe(`3 days (${key(2)} to ${today})`);
        expect(await text(page, "#longest-streak")).toBe(`10 days (${key(29)} to ${key(20)})`);
        expect(await text(page, "#typing-average-label")).toBe("Average over the 20 days with typing");
        expect(await text(page, "#typing-average")).toBe("100");
        expect(await text(page, "#daily-average")).toBe("67");
        // Written last, so waited for.
        expect(await eventually(() => text(page, "#previous-change"), "550 before (+264%)")).toBe("550 before (+264%)");
        expect(await text(page, "#devices")).toContain("Old laptop (nothing in this range)");
        const cells = await page.$$eval("#calendar .day", (days) =>
            days.map((d) => [(d as HTMLElement).dataset.key, d.className]),
        );
        expect(cells).toHaveLength(30);
        expect(cells.filter(([, c]) => c !== "day level-0").map(([k]) => k)).toEqual(typed.map(key).sort());
        const weekday = (new Date(`${key(29)}T00:00:00Z`).getUTCDay() + 6) % 7;
        expect(await page.$$eval("#calendar .blank", (blanks) => blanks.length)).toBe(weekday);
        await screenshot("calendar-with-gaps");
    });

    it("met no Content-Security-Policy violation in all of the above", () => {
        expect(watch.violations.join("\n")).toBe("");
    });
});
