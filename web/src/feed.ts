// SPDX-License-Identifier: GPL-3.0-or-later
// Follows the signed-in user's typing records from the first day of the range on.
import {
    collection,
    type Firestore,
    type FirestoreError,
    onSnapshot,
    query,
    type Unsubscribe,
    where,
} from "firebase/firestore";

import { recordFromDocument, type TypingRecord } from "./records";

export interface FeedListener {
    /** `live` is false while the records come only from the local cache. */
    onRecords(records: TypingRecord[], live: boolean): void;
    onError(message: string): void;
}

export function describeError(error: FirestoreError): string {
    if (error.code === "permission-denied") return "Your records could not be read: permission denied.";
    if (error.code === "unavailable") return "Cloud Firestore is not reachable; trying again.";
    return `Your records could not be read: ${error.message}`;
}

export class RecordFeed {
    #uid: string | null = null;
    #firstKey = "";
    #unsubscribe: Unsubscribe | null = null;

    constructor(
        private readonly db: Firestore,
        private readonly listener: FeedListener,
    ) {}

    start(uid: string, firstKey: string): void {
        this.stop();
        this.#uid = uid;
        this.follow(firstKey);
    }

    /** Moves the listener to a new first day; nothing while signed out. */
    follow(firstKey: string): void {
        if (!this.#uid || (this.#unsubscribe && firstKey === this.#firstKey)) return;
        this.#unsubscribe?.();
        this.#firstKey = firstKey;
        // Date keys sort as text, so one range filter on "date" selects the days.
        const records = query(collection(this.db, "users", this.#uid, "typing_records"), where("date", ">=", firstKey));
        this.#unsubscribe = onSnapshot(
            records,
            { includeMetadataChanges: true },
            (snapshot) => {
                const list = snapshot.docs.map((doc) => recordFromDocument(doc.data()));
                this.listener.onRecords(
                    list.filter((record): record is TypingRecord => record !== null),
                    !snapshot.metadata.fromCache,
                );
            },
            (error) => this.listener.onError(describeError(error)),
        );
    }

    stop(): void {
        this.#unsubscribe?.();
        this.#unsubscribe = null;
        this.#uid = null;
    }
}
