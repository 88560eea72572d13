// SPDX-License-Identifier: GPL-3.0-or-later
// Stands between the page and the Firestore emulator: counts the documents
// the server sends (each "documentChange" of the listen stream is one
// document read) and, when asked, lets every answer through only slowly.
import { createServer, request, type Server } from "node:http";

import { freePort } from "./hosting";

const marker = '"documentChange"';

export class FirestoreProxy {
    /** Documents sent to the page so far. */
    documentsSent = 0;
    /** Delay of each piece of every answer, in ms. */
    delayMs = 0;

    private constructor(
        readonly host: string,
        private readonly server: Server,
    ) {}

    static async start(target: string): Promise<FirestoreProxy> {
        const port = await freePort();
        const upstream = new URL(target);
        let proxy: FirestoreProxy;
        const server = createServer((incoming, outgoing) => {
            const forward = request(
                { host: upstream.hostname, port: upstream.port, method: incoming.method, path: incoming.url, headers: incoming.headers },
                (answer) => {
                    outgoing.writeHead(answer.statusCode ?? 502, answer.headers);
                    let tail = "";
                    let queue = Promise.resolve();
                    answer.on("data", (chunk: Buffer) => {
                        // A marker may be cut between two pieces.
                        const text = tail + chunk.toString("latin1");
                        proxy.documentsSent += text.split(marker).length - 1;
                        tail = text.slice(-(marker.length - 1));
                        const delay = proxy.delayMs;
                        queue = queue.then(() => new Promise((r) => setTimeout(r, delay))).then(() => void outgoing.write(chunk));
                    });
                    answer.on("end", () => void queue.then(() => outgoing.end()));
                },
            );
            forward.on("error", () => outgoing.destroy());
            incoming.pipe(forward);
        });
        await new Promise<void>((done) => server.listen(port, "127.0.0.1", done));
        proxy = new FirestoreProxy(`127.0.0.1:${port}`, server);
        return proxy;
    }

    stop(): void {
        this.server.closeAllConnections();
        this.server.close();
    }
}
