// SPDX-License-Identifier: GPL-3.0-or-later
import { defineConfig, type Plugin } from "vitest/config";

import { hostingConfigPath } from "./src/config";

/**
 * In `npm run dev` nothing serves Hosting's project settings: this answers
 * them for the emulators' demo project (the build never carries it).
 */
function emulatorProjectSettings(): Plugin {
    return {
        name: "tallyra-emulator-project-settings",
        apply: "serve",
        configureServer(server) {
            server.middlewares.use(hostingConfigPath, (_request, response) => {
                response.setHeader("Content-Type", "application/json");
                response.end(
                    JSON.stringify({ projectId: "demo-tallyra", apiKey: "fake-api-key", authDomain: "127.0.0.1" }),
                );
            });
        },
    };
}

export default defineConfig({
    plugins: [emulatorProjectSettings()],
    build: { outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 800 },
    test: { include: ["src/**/*.test.ts"], environment: "node" },
});
