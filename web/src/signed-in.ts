// SPDX-License-Identifier: GPL-3.0-or-later
// Everything a signed-in user needs beyond signing in: Cloud Firestore, the
// charts and the dashboard. Loaded only after sign-in, so the signed-out page stays small.
import type { FirebaseApp } from "firebase/app";
import {
    clearIndexedDbPersistence,
    connectFirestoreEmulator,
    initializeFirestore,
    persistentLocalCache,
    persistentMultipleTabManager,
    terminate,
} from "firebase/firestore";

import type { EmulatorHosts } from "./config";
import { Dashboard } from "./dashboard";
import { msUntilNextDay } from "./dates";
import { type FeedState, RecordFeed } from "./feed";
import { formatTime } from "./format";
import { readViewState, writeViewState } from "./viewstate";

export interface SignedInView {
    show(uid: string): void;
    /** Stops reading and forgets the account's records, in the page and in the browser's cache. */
    signOut(): Promise<void>;
}

function statusOf(state: FeedState): string {
    if (state.kind === "live") return "Live: updates appear as your devices sync.";
    if (state.kind === "offline")
        return `The connection was lost at ${formatTime(state.since)}; the figures are as of then and update once it is back.`;
    return navigator.onLine ? "Reading your records…" : "Offline: your records appear once the connection is back.";
}

export function startSignedIn(
    app: FirebaseApp,
    emulators: EmulatorHosts | null,
    setStatus: (text: string) => void,
): SignedInView {
    // The persistent cache lets the next visit read only the documents that changed since.
    const db = initializeFirestore(app, {
        localCache: persistentLocalCache({ tabManager: persistentMultipleTabManager() }),
    });
    if (emulators) connectFirestoreEmulator(db, emulators.firestore.host, emulators.firestore.port);

    const dashboard = new Dashboard(readViewState(window.location.search), (view) => {
        const search = writeViewState(window.location.search, view);
        history.replaceState(null, "", `${window.location.pathname}${search}${window.location.hash}`);
    });
    let state: FeedState = { kind: "loading" };
    const feed = new RecordFeed(db, {
        onHistory: (records, now) => {
            state = now;
            dashboard.showHistory(records);
            setStatus(statusOf(state));
        },
        onError: (message) => setStatus(message),
    });
    const showState = () => setStatus(statusOf(state));
    window.addEventListener("online", showState);
    window.addEventListener("offline", showState);

    const rollOver = () => {
        dashboard.render();
        setTimeout(rollOver, msUntilNextDay(new Date()) + 1000);
    };
    setTimeout(rollOver, msUntilNextDay(new Date()) + 1000);

    return {
        show(uid) {
            state = { kind: "loading" };
            dashboard.clear();
            setStatus(statusOf(state));
            feed.start(uid);
        },
        async signOut() {
            feed.stop();
            dashboard.clear();
            await terminate(db);
            await clearIndexedDbPersistence(db);
        },
    };
}
