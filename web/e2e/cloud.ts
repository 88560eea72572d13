// SPDX-License-Identifier: GPL-3.0-or-later
// The Firestore and Auth emulators over REST: seeding as the administrator and
// writing as a signed-in user, the way the desktop app writes its records.
import { projectId } from "./hosting";

function emulatorHost(variable: string): string {
    const host = process.env[variable];
    if (!host) throw new Error(`${variable} is not set; run the test through web/test.sh`);
    return `http://${host}`;
}

export const firestoreHost = () => emulatorHost("FIRESTORE_EMULATOR_HOST");
export const authHost = () => emulatorHost("FIREBASE_AUTH_EMULATOR_HOST");
const documents = () => `${firestoreHost()}/v1/projects/${projectId}/databases/(default)/documents`;
const adminToken = "owner";

export interface SeedRecord {
    deviceId: string;
    deviceName: string;
    dateKey: string;
    dailyCount: number;
    hourlyCounts: number[];
    /** ISO time; now when not given. */
    lastUpdated?: string;
}

/** 24 hours (or `length`) of zeros with the given hours set. */
export function hours(set: Record<number, number>, length = 24): number[] {
    return Array.from({ length }, (_, h) => set[h] ?? 0);
}

export function recordFields(record: SeedRecord) {
    const integer = (n: number) => ({ integerValue: String(n) });
    const text = (s: string) => ({ stringValue: s });
    return {
        deviceId: text(record.deviceId),
        date: text(record.dateKey),
        dailyCount: integer(record.dailyCount),
        hourlyCounts: { arrayValue: { values: record.hourlyCounts.map(integer) } },
        deviceInfo: {
            mapValue: {
                fields: {
                    id: text(record.deviceId),
                    name: text(record.deviceName),
                    osVersion: text("Debian GNU/Linux 12"),
                },
            },
        },
        lastUpdated: { timestampValue: record.lastUpdated ?? new Date().toISOString() },
    };
}

async function send(url: string, init: RequestInit, token: string): Promise<Response> {
    return fetch(url, {
        ...init,
        headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    });
}

export function recordPath(uid: string, deviceId: string, dateKey: string): string {
    return `users/${uid}/typing_records/${deviceId}_${dateKey}`;
}

/** Sets a document's fields with merge, as `token` (a user's ID token, or the administrator). */
export async function writeFields(
    path: string,
    fields: Record<string, unknown>,
    token = adminToken,
): Promise<Response> {
    const mask = Object.keys(fields)
        .map((f) => `updateMask.fieldPaths=${encodeURIComponent(f)}`)
        .join("&");
    return send(`${documents()}/${path}?${mask}`, { method: "PATCH", body: JSON.stringify({ fields }) }, token);
}

/** Writes `record` to its document, or to the document `id` of the user's records. */
export async function writeRecord(uid: string, record: SeedRecord, token = adminToken, id?: string): Promise<void> {
    const path = id ? `users/${uid}/typing_records/${id}` : recordPath(uid, record.deviceId, record.dateKey);
    const response = await writeFields(path, recordFields(record), token);
    if (!response.ok) throw new Error(`writing a record answered ${response.status}: ${await response.text()}`);
}

export async function listRecords(uid: string, token: string): Promise<Response> {
    return send(`${documents()}/users/${uid}/typing_records`, { method: "GET" }, token);
}

export async function resetEmulators(): Promise<void> {
    await fetch(`${firestoreHost()}/emulator/v1/projects/${projectId}/databases/(default)/documents`, {
        method: "DELETE",
    });
    await fetch(`${authHost()}/emulator/v1/projects/${projectId}/accounts`, { method: "DELETE" });
}

/** A password account made directly in the Auth emulator; its uid. */
export async function createAccount(email: string): Promise<string> {
    const response = await fetch(`${authHost()}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=fake-api-key`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email, password: "not-a-secret-1", returnSecureToken: true }),
    });
    if (!response.ok) throw new Error(`signUp answered ${response.status}: ${await response.text()}`);
    return ((await response.json()) as { localId: string }).localId;
}

/** The uid of the account with `email`. */
export async function uidOf(email: string): Promise<string> {
    const response = await send(
        `${authHost()}/identitytoolkit.googleapis.com/v1/projects/${projectId}/accounts:query`,
        { method: "POST", body: JSON.stringify({ returnUserInfo: true }) },
        adminToken,
    );
    const body = (await response.json()) as { userInfo?: { localId: string; email?: string }[] };
    const user = body.userInfo?.find((u) => u.email === email);
    if (!user) throw new Error(`the Auth emulator has no account ${email}: ${JSON.stringify(body)}`);
    return user.localId;
}
