#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the program, so the test can read the program's exit
# status once the window has closed.
"$ZT_E2E_PROGRAM" "$@"
status=$?
echo "$status" >"$ZT_E2E_EXIT_FILE"
exit "$status"
