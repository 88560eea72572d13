// SPDX-License-Identifier: GPL-3.0-or-later
// The signed-out page: Firebase Auth and the sign-in button only. The rest of
// the dashboard is a chunk of its own, loaded once someone is signed in.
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

import { emulatorHosts, loadFirebaseOptions } from "./config";
import { byId } from "./dom";
import type { SignedInView } from "./signed-in";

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
    const emulators = emulatorHosts(window.location);
    if (emulators) connectAuthEmulator(auth, emulators.authUrl, { disableWarnings: true });

    let view: Promise<SignedInView> | null = null;
    const signedIn = () => {
        view ??= import("./signed-in").then(({ startSignedIn }) => startSignedIn(app, emulators, setStatus));
        // A failed load is tried again at the next sign-in or reload.
        view.catch(() => (view = null));
        return view;
    };

    byId("sign-in").addEventListener("click", () => void signIn(auth));
    byId("sign-out").addEventListener("click", () => void signOut(auth));

    onAuthStateChanged(auth, async (user) => {
        showSignedIn(user);
        if (user) {
            setStatus("Loading the dashboard…");
            try {
                (await signedIn()).show(user.uid);
            } catch (error) {
                setStatus(`The dashboard could not load: ${(error as Error).message}. Reload the page to try again.`);
            }
        } else {
            setStatus("");
            if (!view) return;
            // The records leave the browser's cache too, and a fresh page starts with no trace of them.
            await (await view).signOut().catch((error: unknown) => console.warn("the record cache stays", error));
            window.location.reload();
        }
    });
}

start().catch((error: unknown) => {
    setStatus(`The dashboard could not start: ${(error as Error).message}`);
});
