#!/usr/bin/env bash
# Smoke run of the workbook benchmark on a small sheet: the three readers must agree on the rows;
# no figure is checked.
set -euo pipefail
cd "${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
BUILD=build bash bench/workbook/run.sh 2000 2>&1 | grep -v -e UserWarning -e 'warn('
