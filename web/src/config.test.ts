// SPDX-License-Identifier: GPL-3.0-or-later
import { describe, expect, it } from "vitest";

import { emulatorHosts, loadFirebaseOptions } from "./config";

const query = "?authEmulator=127.0.0.1:9099&firestoreEmulator=localhost:8080";
const local = { authUrl: "http://127.0.0.1:9099", firestore: { host: "localhost", port: 8080 } };

describe("emulatorHosts", () => {
    it.each([
        ["127.0.0.1", query, local],
        [
            "localhost",
            "?authEmulator=[::1]:1&firestoreEmulator=[::1]:2",
            { authUrl: "http://[::1]:1", firestore: { host: "::1", port: 2 } },
        ],
        ["[::1]", query, local],
        ["::1", query, local],
        // The deployed site never takes them, whatever its link says.
        ["demo.web.app", query, null],
        ["127.0.0.1.example.com", query, null],
        ["127.0.0.1", "?authEmulator=evil.example.com:9099&firestoreEmulator=127.0.0.1:8080", null],
        ["127.0.0.1", "?authEmulator=127.0.0.1:9099@evil.example.com&firestoreEmulator=127.0.0.1:8080", null],
        ["127.0.0.1", "?authEmulator=127.0.0.1:99999&firestoreEmulator=127.0.0.1:8080", null],
        ["127.0.0.1", "?authEmulator=127.0.0.1:9099", null],
        ["127.0.0.1", "", null],
    ])("page on %s with %s", (hostname, search, expected) => {
        expect(emulatorHosts({ hostname, search })).toEqual(expected);
    });
});

describe("loadFirebaseOptions", () => {
    const answer = (status: number, body: unknown) =>
        (async () => new Response(JSON.stringify(body), { status })) as typeof fetch;

    it("takes the project's options from Hosting", async () => {
        const options = { projectId: "demo", apiKey: "k", authDomain: "demo.firebaseapp.com" };
        await expect(loadFirebaseOptions(answer(200, options))).resolves.toEqual(options);
    });

    it.each([
        [404, {}, /HTTP 404/],
        [200, null, /names no project/],
        [200, { apiKey: "k" }, /names no project/],
    ])("fails clearly on HTTP %i with %j", async (status, body, message) => {
        await expect(loadFirebaseOptions(answer(status, body))).rejects.toThrow(message);
    });
});
