// SPDX-License-Identifier: GPL-3.0-or-later
// Stands between the page and the Firestore emulator: counts the listeners
// the page opens (and whether it asks only for changes since its cached
// copy) and the documents the server sends; when asked, it lets every answer
// through only slowly.
import { createServer, request, type Server } from "node:http";

import { freePort } from "./hosting";

// A document in the listen stream: its name, then (after its fields) its version.
const documentStart = /"documentChange"\s*:\s*\{\s*"document"\s*:\s*\{\s*"name"\s*:\s*"([^"]+)"/g;
const version = /"updateTime"\s*:\s*"([^"]+)"/g;

export interface ListenCounts {
    /** Listeners the page opened. */
    listens: number;
    /** Of them, those that carried a resume token: the server need send only what changed since. */
    resumed: number;
    /** Document versions the server sent, each counted once per visit (the emulator repeats unchanged ones). */
    documents: number;
}

export class FirestoreProxy {
    counts: ListenCounts = { listens: 0, resumed: 0, documents: 0 };
    /** Delay of each piece of every answer, in ms. */
    delayMs = 0;
    #cut = false;
    #seen = new Set<string>();
    #server: Server | null = null;

    private constructor(readonly host: string) {}

    /** Starts counting a new visit: a document the page had before counts again. */
    newVisit(): ListenCounts {
        this.#seen.clear();
        const counts = this.counts;
        this.counts = { listens: 0, resumed: 0, documents: 0 };
        return counts;
    }

    static async start(target: string): Promise<FirestoreProxy> {
        const port = await freePort();
        const upstream = new URL(target);
        const proxy = new FirestoreProxy(`127.0.0.1:${port}`);
        const server: Server = createServer((incoming, outgoing) => {
            if (proxy.#cut) return void incoming.socket.destroy();
            let body = "";
            incoming.on("data", (chunk: Buffer) => (body += chunk.toString("latin1")));
            incoming.on("end", () => proxy.#countRequest(body));
            const forward = request(
                {
                    host: upstream.hostname,
                    port: upstream.port,
                    method: incoming.method,
                    path: incoming.url,
                    headers: incoming.headers,
                },
                (answer) => {
                    outgoing.writeHead(answer.statusCode ?? 502, answer.headers);
                    let pending = "";
                    let queue = Promise.resolve();
                    answer.on("data", (chunk: Buffer) => {
                        pending = proxy.#countAnswer(pending + chunk.toString("latin1"));
                        const delay = proxy.delayMs;
                        queue = queue
                            .then(() => new Promise((r) => setTimeout(r, delay)))
                            .then(() => void outgoing.write(chunk));
                    });
                    answer.on("end", () => void queue.then(() => outgoing.end()));
                },
            );
            forward.on("error", () => outgoing.destroy());
            incoming.pipe(forward);
        });
        await new Promise<void>((done) => server.listen(port, "127.0.0.1", done));
        proxy.#server = server;
        return proxy;
    }

    /** Drops every connection and refuses new ones until `cut(false)`: a lost network. */
    cut(lost: boolean): void {
        this.#cut = lost;
        if (lost) this.#server?.closeAllConnections();
    }

    stop(): void {
        this.#server?.closeAllConnections();
        this.#server?.close();
    }

    #countRequest(body: string): void {
        let text: string;
        try {
            text = decodeURIComponent(body.replaceAll("+", " "));
        } catch {
            return;
        }
        for (const message of text.split(/req\d+___data__=/)) {
            if (!message.includes('"addTarget"')) continue;
            this.counts.listens++;
            if (message.includes('"resumeToken"')) this.counts.resumed++;
        }
    }

    /** Counts the whole documents in `text`; gives back what may be the start of one. */
    #countAnswer(text: string): string {
        let rest = 0;
        documentStart.lastIndex = 0;
        for (let start = documentStart.exec(text); start; start = documentStart.exec(text)) {
            version.lastIndex = documentStart.lastIndex;
            const end = version.exec(text);
            if (!end) return text.slice(start.index);
            const key = `${start[1]}@${end[1]}`;
            if (!this.#seen.has(key)) {
                this.#seen.add(key);
                this.counts.documents++;
            }
            rest = documentStart.lastIndex = version.lastIndex;
        }
        // Keep a tail in which a marker may have been cut.
        return text.slice(Math.max(rest, text.length - 200));
    }
}
