// SPDX-License-Identifier: GPL-3.0-or-later
// Follows all of the signed-in user's typing records with one listener for
// the whole visit: every range is cut from this one history, so choosing a
// range reads nothing, and the SDK's local cache lets the next visit read
// only what changed since.
import {
    collection,
    type Firestore,
    type FirestoreError,
    onSnapshot,
    type QuerySnapshot,
    type Unsubscribe,
} from "firebase/firestore";

import { buildHistory, type History } from "./history";
import { recordFromDocument, type TypingRecord } from "./records";

/** loading: the history is not known to be complete; live: in step with the server; offline: complete as of `since`, when the server was lost. */
export type FeedState = { kind: "loading" } | { kind: "live" } | { kind: "offline"; since: number };

export interface FeedListener {
    /** `history` is null until one answer from the server has come: a cached copy may lack days. */
    onHistory(history: History | null, state: FeedState): void;
    onError(message: string): void;
}

export function describeError(error: FirestoreError): string {
    if (error.code === "permission-denied") return "Your records could not be read: permission denied.";
    if (error.code === "unavailable") return "Cloud Firestore is not reachable; trying again.";
    return `Your records could not be read: ${error.message}`;
}

function historyOf(snapshot: QuerySnapshot): History {
    const records = snapshot.docs.map((doc) => recordFromDocument(doc.data()));
    const history = buildHistory(records.filter((record): record is TypingRecord => record !== null));
    const skipped = records.length - records.filter(Boolean).length;
    if (skipped)
        history.notes.push(
            skipped === 1
                ? "1 document is not a typing record and is left out."
                : `${skipped} documents are not typing records and are left out.`,
        );
    return history;
}

export class RecordFeed {
    #unsubscribe: Unsubscribe | null = null;

    constructor(
        private readonly db: Firestore,
        private readonly listener: FeedListener,
        private readonly now: () => number = Date.now,
    ) {}

    start(uid: string): void {
        this.stop();
        let everLive = false;
        let offlineSince: number | null = null;
        this.#unsubscribe = onSnapshot(
            collection(this.db, "users", uid, "typing_records"),
            { includeMetadataChanges: true },
            (snapshot) => {
                const live = !snapshot.metadata.fromCache;
                everLive ||= live;
                if (!everLive) return this.listener.onHistory(null, { kind: "loading" });
                // Up to date until the moment the server was lost.
                offlineSince = live ? null : (offlineSince ?? this.now());
                const state: FeedState =
                    offlineSince === null ? { kind: "live" } : { kind: "offline", since: offlineSince };
                this.listener.onHistory(historyOf(snapshot), state);
            },
            (error) => this.listener.onError(describeError(error)),
        );
    }

    stop(): void {
        this.#unsubscribe?.();
        this.#unsubscribe = null;
    }
}
