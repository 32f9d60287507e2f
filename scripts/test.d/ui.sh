#!/usr/bin/env bash
# The page's habits (Prettier, ESLint), then its unit and integration tests (Vitest); the
# integration tests use build/zentally-headless.
set -euo pipefail
cd "$1/ui"
npx prettier --check .
npx eslint --max-warnings 0 .
# The bridge's runtime script is page code too, kept beside the bridge in platform/.
npx prettier --config .prettierrc.json --check ../platform/runtime.js
(cd .. && ui/node_modules/.bin/eslint --config ui/eslint.config.js --max-warnings 0 platform/runtime.js)
npm test
