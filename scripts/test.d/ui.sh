#!/usr/bin/env bash
# Page unit and integration tests (Vitest); the integration tests use build/zentally-headless.
set -euo pipefail
cd "$1/ui"
npm test
