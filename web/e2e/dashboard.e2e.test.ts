// SPDX-License-Identifier: GPL-3.0-or-later
// The built page in Chromium against the Hosting, Auth and Firestore emulators
// (Firestore with the shipped rules): sign-in through the Auth emulator's
// Google page, the charts' data as the page holds it, another user's records
// kept out, and a live update after the desktop app's next write.
import { mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "puppeteer-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { eventually, launchBrowser, newPage, tableText, text } from "./browser";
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
import { HostingEmulator, repoRoot } from "./hosting";

const artifacts = join(process.env.TALLYRA_ARTIFACTS_DIR ?? join(repoRoot, "build/default/test-artifacts"), "web-dashboard");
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
let aliceUid: string;
let bobUid: string;

function pageUrl(): string {
    const emulators = new URLSearchParams({
        authEmulator: new URL(authHost()).host,
        firestoreEmulator: new URL(firestoreHost()).host,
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
                    const read = open.result.transaction("firebaseLocalStorage").objectStore("firebaseLocalStorage").getAll();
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
        .flatMap((row) => row.slice(1).map(Number))
        .reduce((a, b) => a + b, 0);
const figures = async () => [await text(page, "#today-total"), await text(page, "#best-day"), await text(page, "#daily-average")];

beforeAll(async () => {
    rmSync(artifacts, { recursive: true, force: true });
    mkdirSync(artifacts, { recursive: true });
    await resetEmulators();
    hosting = await HostingEmulator.start();
    browser = await launchBrowser();
    page = await newPage(browser);
    await page.setViewport({ width: 1100, height: 900 });
    bobUid = await createAccount("bob@example.com");
    await writeRecord(bobUid, bobRecord);
});

afterAll(async () => {
    await browser?.close();
    hosting?.stop();
});

describe("dashboard", () => {
    it("shows a sign-in button and what the page is for while signed out", async () => {
        await page.goto(pageUrl());
        await page.waitForSelector("#signed-out:not([hidden])");
        expect(await text(page, "#sign-in")).toBe("Sign in with Google");
        expect(await text(page, "#signed-out p")).toMatch(/keystroke counts from every device/);
        expect(await visible("#dashboard")).toBe(false);
        expect(await visible("#sign-out")).toBe(false);
        await screenshot("signed-out");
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

    it("signs in and draws the signed-in user's records of the last 7 days", async () => {
        await signInWithKeyboard(alice, "Alice");
        aliceUid = await uidOf(alice);
        for (const record of aliceRecords) await writeRecord(aliceUid, record);
        // A document that is not a record is left out.
        await writeFields(`users/${aliceUid}/typing_records/broken_${today}`, {
            deviceId: { stringValue: "broken" },
            date: { stringValue: today },
            dailyCount: { integerValue: "999" },
        });
        await page.reload();
        await page.waitForSelector("#dashboard:not([hidden])");

        const days = [6, 5, 4, 3, 2, 1, 0].map(key);
        const perDay: Record<string, [number, number]> = {
            [key(0)]: [120, 80],
            [key(1)]: [300, 0],
            [key(2)]: [0, 200],
            [key(3)]: [50, 0],
        };
        const daily = [["Date (UTC)", "Desk PC", "Laptop"], ...days.map((d) => [d, ...(perDay[d] ?? [0, 0]).map(String)])];
        expect(await eventually(() => tableText(page, "#daily-data"), daily)).toEqual(daily);
        expect(await figures()).toEqual(["200", `300 on ${key(1)}`, "107"]);
        expect(await text(page, "#account-name")).toBe(alice);
        expect(await visible("#sign-in")).toBe(false);

        const hoursOfToday = await tableText(page, "#hours-data");
        expect(hoursOfToday[0]).toEqual(["Hour", "Desk PC", "Laptop"]);
        expect(hoursOfToday.slice(1).filter((row) => row.slice(1).some((c) => c !== "0"))).toEqual([
            ["09:00", "100", "30"],
            ["10:00", "20", "0"],
            ["22:00", "0", "50"],
        ]);

        const dayTable = await tableText(page, "#days");
        expect(dayTable[0]).toEqual(["Date (UTC)", "Desk PC", "Laptop", "Total"]);
        expect(dayTable[1]).toEqual([today, "120", "80", "200"]);
        expect(dayTable).toHaveLength(8);
        await screenshot("seven-days");
    });

    it("shows a chosen day's hours, missing hours as 0", async () => {
        await page.select("#day", key(2));
        await page.waitForFunction((k) => document.getElementById("hours-title")?.textContent?.includes(k), {}, key(2));
        const rows = (await tableText(page, "#hours-data")).slice(1);
        expect(rows).toHaveLength(24);
        expect(rows.filter((row) => row.slice(1).some((c) => c !== "0"))).toEqual([["11:00", "0", "200"]]);
        expect(rows[23]).toEqual(["23:00", "0", "0"]);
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

    it("widens the range to 30 and 365 days from the keyboard", async () => {
        await page.focus('input[name="range"][value="7"]');
        await page.keyboard.press("ArrowRight");
        await eventually(() => text(page, "#best-day"), `1000 on ${key(10)}`);
        expect(await figures()).toEqual(["200", `1000 on ${key(10)}`, "58"]);
        expect((await tableText(page, "#daily-data")).length).toBe(31);

        await page.keyboard.press("ArrowRight");
        await eventually(() => text(page, "#average-label"), "Daily average over 365 days");
        const rows = await tableText(page, "#days");
        expect(rows).toHaveLength(366);
        expect(rows.some((row) => row[0] === key(400))).toBe(false);
        expect(await text(page, "#daily-average")).toBe("5");
    });

    it("hides a device from every view when it is unticked", async () => {
        await page.click('input[name="range"][value="7"]');
        await page.click('input[name="device"][value="alice-laptop"]');
        await eventually(() => text(page, "#today-total"), "120");
        expect((await tableText(page, "#daily-data"))[0]).toEqual(["Date (UTC)", "Desk PC"]);
        expect((await tableText(page, "#days"))[0]).toEqual(["Date (UTC)", "Desk PC", "Total"]);
        expect(await heatmapTotal()).toBe(470);
        await page.click('input[name="device"][value="alice-laptop"]');
        await eventually(() => text(page, "#today-total"), "200");
    });

    it("downloads the days as CSV", async () => {
        const downloads = join(artifacts, "downloads");
        mkdirSync(downloads, { recursive: true });
        const cdp = await page.createCDPSession();
        await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
        await page.click("#download-csv");
        const name = `tallyra-${key(6)}-to-${today}.csv`;
        await eventually(async () => readdirSync(downloads).includes(name), true);
        const lines = readFileSync(join(downloads, name), "utf8").split("\r\n");
        expect(lines[0]).toBe("date (UTC),Desk PC,Laptop,total");
        expect(lines[1]).toBe(`${key(6)},0,0,0`);
        expect(lines[7]).toBe(`${today},120,80,200`);
        expect(lines).toHaveLength(9);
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

    it("fits a phone's width", async () => {
        await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
        await page.reload();
        await page.waitForSelector("#dashboard:not([hidden])");
        await eventually(() => text(page, "#today-total"), "205");
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        expect(overflow).toBeLessThanOrEqual(0);
        await screenshot("phone");
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
        await page.reload();
        await eventually(() => text(page, "#today-total"), "205");
        await screenshot("phone-dark");
        await page.emulateMediaFeatures([]);
    });

    it("signs out back to the sign-in button", async () => {
        await page.click("#sign-out");
        await page.waitForSelector("#signed-out:not([hidden])");
        expect(await visible("#dashboard")).toBe(false);
        expect(await visible("#sign-out")).toBe(false);
    });
});
