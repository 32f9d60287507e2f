#!/usr/bin/env bash
# Real-window tests: the release build of the program under a virtual X server, driven through
# WebKitWebDriver. Screenshots land in e2e/output/.
set -euo pipefail
cd "$1"
if [ ! -x build/zentally ]; then
  echo "e2e: build/zentally is missing; the release build must run first" >&2
  exit 1
fi
[ -d e2e/node_modules ] || (cd e2e && npm ci --no-audit --no-fund)
# The whole suite takes about four minutes on an idle machine and several times that on a busy
# one; the limit only ends a run that hangs.
ZT_PROGRAM="$PWD/build/zentally" timeout 1800 \
  xvfb-run -a -s "-screen 0 1920x1080x24" npm --prefix e2e test
