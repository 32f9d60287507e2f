#!/usr/bin/env bash
# The page's habits (Prettier, ESLint), then its unit and integration tests (Vitest); the
# integration tests use build/zentally-headless.
set -euo pipefail
cd "$1/ui"
npx prettier --check .
npx eslint --max-warnings 0 .
npm test
