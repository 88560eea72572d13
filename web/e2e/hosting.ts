// SPDX-License-Identifier: GPL-3.0-or-later
// Serves the built page through the Firebase Hosting emulator with the
// repository's own hosting settings (redirects, rewrites, headers).
import { type ChildProcess, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, relative, resolve } from "node:path";

export const projectId = "demo-tallyra";
export const repoRoot = resolve(import.meta.dirname, "../..");
const startTimeoutMs = 60_000;
// An emulator whose test run was killed ends by itself, as the CTest fixtures' do.
const lifetimeSeconds = process.env.TALLYRA_EMULATOR_LIFETIME ?? "7200";

export function freePort(): Promise<number> {
    return new Promise((done, fail) => {
        const server = createServer();
        server.on("error", fail);
        server.listen(0, "127.0.0.1", () => {
            const address = server.address();
            server.close(() => done(typeof address === "object" && address ? address.port : 0));
        });
    });
}

async function answers(url: string): Promise<boolean> {
    try {
        return (await fetch(url, { signal: AbortSignal.timeout(2000) })).status < 500;
    } catch {
        return false;
    }
}

function widen(policy: string, allow: Record<string, string[]>): string {
    return policy
        .split(";")
        .map((directive) => {
            const name = directive.trim().split(/\s+/)[0];
            return [directive.trim(), ...(allow[name] ?? [])].join(" ");
        })
        .join("; ");
}

export class HostingEmulator {
    readonly #process: ChildProcess;
    readonly #log: string[] = [];

    private constructor(
        readonly origin: string,
        child: ChildProcess,
    ) {
        this.#process = child;
        child.stdout?.on("data", (chunk: Buffer) => this.#log.push(chunk.toString()));
        child.stderr?.on("data", (chunk: Buffer) => this.#log.push(chunk.toString()));
    }

    /** `allow` adds sources to directives of the site's Content-Security-Policy: the local emulators' origins. */
    static async start(allow: Record<string, string[]> = {}): Promise<HostingEmulator> {
        const dir = mkdtempSync(join(tmpdir(), "tallyra-hosting-"));
        const [port, hub, logging] = [await freePort(), await freePort(), await freePort()];
        const config = JSON.parse(readFileSync(join(repoRoot, "firebase.json"), "utf8"));
        delete config.hosting.predeploy;
        delete config.firestore;
        for (const rule of config.hosting.headers)
            for (const header of rule.headers)
                if (header.key === "Content-Security-Policy") header.value = widen(header.value, allow);
        // The emulator joins "public" to the config's folder, so it must be relative.
        config.hosting.public = relative(dir, join(repoRoot, "web/dist"));
        config.emulators = {
            hosting: { host: "127.0.0.1", port },
            hub: { host: "127.0.0.1", port: hub },
            logging: { host: "127.0.0.1", port: logging },
            ui: { enabled: false },
        };
        writeFileSync(join(dir, "firebase.json"), JSON.stringify(config));
        mkdirSync(join(dir, "home"));
        const cli = join(repoRoot, "tests/emulators/node_modules/.bin/firebase");
        const args = [
            "emulators:start",
            "--only",
            "hosting",
            "--project",
            projectId,
            "--config",
            join(dir, "firebase.json"),
        ];
        const child = spawn("timeout", [lifetimeSeconds, cli, ...args], {
            cwd: dir,
            detached: true,
            stdio: ["ignore", "pipe", "pipe"],
            // Offline start: no update check, no message of the day, no metadata-server probe.
            env: {
                ...process.env,
                HOME: join(dir, "home"),
                CI: "true",
                NO_UPDATE_NOTIFIER: "1",
                METADATA_SERVER_DETECTION: "none",
            },
        });
        const emulator = new HostingEmulator(`http://127.0.0.1:${port}`, child);
        const deadline = Date.now() + startTimeoutMs;
        while (Date.now() < deadline) {
            if (child.exitCode !== null) break;
            if (await answers(`${emulator.origin}/__/firebase/init.json`)) return emulator;
            await new Promise((r) => setTimeout(r, 200));
        }
        emulator.stop();
        throw new Error(`the Hosting emulator did not start:\n${emulator.#log.join("")}`);
    }

    stop(): void {
        if (this.#process.pid && this.#process.exitCode === null) {
            try {
                process.kill(-this.#process.pid, "SIGTERM");
            } catch {
                // already gone
            }
        }
    }
}
