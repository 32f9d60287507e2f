#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the program, so the test knows the program's process id
# (to end it should the driver leave it behind) and can read its exit status once the window has
# closed. With ZT_E2E_START_FILE set, the start time (nanoseconds since the epoch) is written there;
# with ZT_E2E_STDERR_FILE set, the program's standard error goes to that file.
[ -z "${ZT_E2E_START_FILE:-}" ] || date +%s%N >"$ZT_E2E_START_FILE"
if [ -n "${ZT_E2E_STDERR_FILE:-}" ]; then
  "$ZT_E2E_PROGRAM" "$@" 2>>"$ZT_E2E_STDERR_FILE" &
else
  "$ZT_E2E_PROGRAM" "$@" &
fi
pid=$!
echo "$pid" >"$ZT_E2E_PID_FILE"
wait "$pid"
status=$?
echo "$status" >"$ZT_E2E_EXIT_FILE"
exit "$status"
