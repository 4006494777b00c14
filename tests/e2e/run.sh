#!/usr/bin/env bash
# Runs one end-to-end scenario under one driver:
#   tests/e2e/run.sh DRIVER SCENARIO [ARG...]
# DRIVER is a file of drivers/ (native: the Linux build under Xvfb; wine: the
# Windows build under Wine; web: the browser build in headless Chromium),
# SCENARIO one of scenarios/ (ARG goes to it). The programs come from the
# environment (GAME, SONG_TOOL, ...: see the driver), by default from the
# driver's build folder. Exit status 0 passed, 77
# skipped (the reason printed), anything else failed.
set -euo pipefail
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage="usage: $0 native|wine|web SCENARIO [ARG...]"
DRIVER=${1:?$usage}
SCENARIO=${2:?$usage}
shift 2
[ -f "$E2E_DIR/drivers/$DRIVER.sh" ] || { echo "$0: no driver '$DRIVER'" >&2; exit 2; }
[ -f "$E2E_DIR/scenarios/$SCENARIO.sh" ] || { echo "$0: no scenario '$SCENARIO'" >&2; exit 2; }

source "$E2E_DIR/lib.sh"
source "$E2E_DIR/drivers/$DRIVER.sh"
source "$E2E_DIR/scenarios/$SCENARIO.sh"
