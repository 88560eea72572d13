// SPDX-License-Identifier: GPL-3.0-or-later
import "./style.css";

import { initializeApp } from "firebase/app";
import {
    type Auth,
    connectAuthEmulator,
    getAuth,
    GoogleAuthProvider,
    onAuthStateChanged,
    signInWithPopup,
    signInWithRedirect,
    signOut,
    type User,
} from "firebase/auth";
import { connectFirestoreEmulator, getFirestore } from "firebase/firestore";

import { emulatorHosts, loadFirebaseOptions } from "./config";
import { Dashboard } from "./dashboard";
import { msUntilNextDay } from "./dates";
import { byId } from "./dom";
import { RecordFeed } from "./feed";

function setStatus(text: string): void {
    byId("status").textContent = text;
}

function showSignedIn(user: User | null): void {
    byId("signed-out").hidden = user !== null;
    byId("dashboard").hidden = user === null;
    byId("account").hidden = user === null;
    byId("account-name").textContent = user ? (user.email ?? user.displayName ?? "") : "";
}

async function signIn(auth: Auth): Promise<void> {
    const provider = new GoogleAuthProvider();
    try {
        await signInWithPopup(auth, provider);
    } catch (error) {
        const code = (error as { code?: string }).code;
        if (code === "auth/popup-blocked" || code === "auth/operation-not-supported-in-this-environment") {
            await signInWithRedirect(auth, provider);
        } else if (code === "auth/popup-closed-by-user" || code === "auth/cancelled-popup-request") {
            setStatus("Sign-in was cancelled.");
        } else {
            setStatus(`Sign-in failed: ${(error as Error).message}`);
        }
    }
}

async function start(): Promise<void> {
    const app = initializeApp(await loadFirebaseOptions());
    const auth = getAuth(app);
    const db = getFirestore(app);
    const emulators = emulatorHosts(window.location);
    if (emulators) {
        connectAuthEmulator(auth, emulators.authUrl, { disableWarnings: true });
        connectFirestoreEmulator(db, emulators.firestore.host, emulators.firestore.port);
    }

    const feed = new RecordFeed(db, {
        onRecords: (records, live) => {
            dashboard.showRecords(records);
            setStatus(live ? "Live: updates appear as your devices sync." : "Showing saved data; waiting for the connection.");
        },
        onError: (message) => setStatus(message),
    });
    const dashboard = new Dashboard(() => feed.follow(dashboard.firstKey()));

    byId("sign-in").addEventListener("click", () => void signIn(auth));
    byId("sign-out").addEventListener("click", () => void signOut(auth));

    const rollOver = () => {
        feed.follow(dashboard.firstKey());
        dashboard.render();
        setTimeout(rollOver, msUntilNextDay(new Date()) + 1000);
    };
    setTimeout(rollOver, msUntilNextDay(new Date()) + 1000);

    onAuthStateChanged(auth, (user) => {
        showSignedIn(user);
        dashboard.clear();
        if (user) {
            setStatus("Loading your records…");
            feed.start(user.uid, dashboard.firstKey());
        } else {
            feed.stop();
            setStatus("");
        }
    });
}

start().catch((error: unknown) => {
    setStatus(`The dashboard could not start: ${(error as Error).message}`);
});
