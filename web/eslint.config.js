// SPDX-License-Identifier: GPL-3.0-or-later
// Lint for the dashboard's TypeScript: the recommended rules of ESLint and
// typescript-eslint; formatting is Prettier's (npm run format:check).
import js from "@eslint/js";
import tseslint from "typescript-eslint";

export default tseslint.config(
    { ignores: ["dist/", "node_modules/", "public/"] },
    js.configs.recommended,
    ...tseslint.configs.recommended,
    {
        languageOptions: {
            globals: {
                window: "readonly",
                document: "readonly",
                console: "readonly",
                process: "readonly",
            },
        },
    },
    {
        // The stand-in for Google's iframe library, loaded as a plain script.
        files: ["e2e/gapi-iframes-stand-in.js"],
        languageOptions: { globals: { setTimeout: "readonly", URL: "readonly" } },
        rules: { "@typescript-eslint/no-this-alias": "off" },
    },
);
