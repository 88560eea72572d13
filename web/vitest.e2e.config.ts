// SPDX-License-Identifier: GPL-3.0-or-later
import { defineConfig } from "vitest/config";

export default defineConfig({
    test: {
        include: ["e2e/**/*.e2e.test.ts"],
        environment: "node",
        testTimeout: 60_000,
        hookTimeout: 120_000,
        fileParallelism: false,
        sequence: { concurrent: false },
    },
});
