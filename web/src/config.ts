// SPDX-License-Identifier: GPL-3.0-or-later
import type { FirebaseOptions } from "firebase/app";

/** Where Firebase Hosting serves the project's web configuration. */
export const hostingConfigPath = "/__/firebase/init.json";

export interface EmulatorHosts {
    /** The Auth emulator's origin, `http://host:port`. */
    authUrl: string;
    firestore: { host: string; port: number };
}

const loopbackHosts = new Set(["127.0.0.1", "localhost", "[::1]"]);
const hostAndPort = /^(127\.0\.0\.1|localhost|\[::1\]):(\d{1,5})$/;

function loopbackAddress(text: string | null): { host: string; port: number } | null {
    const match = hostAndPort.exec(text ?? "");
    const port = Number(match?.[2]);
    return match && port > 0 && port < 65536 ? { host: match[1], port } : null;
}

/**
 * The local emulators named by the query parameters `authEmulator` and
 * `firestoreEmulator`. They count only for a page served from this machine
 * and only when both point at this machine, so a link to the deployed site
 * can never send a user's sign-in or records anywhere else.
 */
export function emulatorHosts(location: { hostname: string; search: string }): EmulatorHosts | null {
    const hostname =
        location.hostname.includes(":") && !location.hostname.startsWith("[")
            ? `[${location.hostname}]`
            : location.hostname;
    if (!loopbackHosts.has(hostname)) return null;
    const query = new URLSearchParams(location.search);
    const auth = loopbackAddress(query.get("authEmulator"));
    const firestore = loopbackAddress(query.get("firestoreEmulator"));
    if (!auth || !firestore) return null;
    // The Firestore SDK takes an IPv6 host without its brackets.
    return {
        authUrl: `http://${auth.host}:${auth.port}`,
        firestore: { host: firestore.host.replace(/^\[(.*)\]$/, "$1"), port: firestore.port },
    };
}

export async function loadFirebaseOptions(fetcher: typeof fetch = fetch): Promise<FirebaseOptions> {
    const response = await fetcher(hostingConfigPath, { cache: "no-store" });
    if (!response.ok) throw new Error(`${hostingConfigPath} answered HTTP ${response.status}`);
    const options = (await response.json()) as FirebaseOptions | null;
    if (!options || typeof options.projectId !== "string" || typeof options.apiKey !== "string")
        throw new Error(`${hostingConfigPath} names no project`);
    return options;
}
