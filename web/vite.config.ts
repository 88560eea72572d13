// SPDX-License-Identifier: GPL-3.0-or-later
import { defineConfig } from "vitest/config";

export default defineConfig({
    build: { outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 800 },
    test: { include: ["src/**/*.test.ts"], environment: "node" },
});
