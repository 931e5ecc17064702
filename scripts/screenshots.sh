#!/bin/sh
# Takes the README's pictures again: each gameplay scene at the start of its first
# level (the numbered levels open with their intro shot), a bin stop's cut-scene
# from the proof's replay of city level 6, and the main menu over the garage.
# Every picture starts from a new profile in a data directory of its own, so the
# same tree gives the same pictures. Writes docs/screenshots/after/ unless told
# another folder:
#
#   scripts/screenshots.sh [OUT_DIR]
#
# Uses build/ci/quillmoor (QUILLMOOR=... for another binary); works without a
# display (SDL's offscreen driver on Mesa llvmpipe).
set -eu
cd "$(dirname "$0")/.."
BIN=${QUILLMOOR:-build/ci/quillmoor}
OUT=${1:-docs/screenshots/after}
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

shot() {  # NAME SCENE MODE LEVEL
  "$BIN" --data-dir "$TMP/$1" --scene "$2" --mode "$3" --level "$4" --frames 30 --screenshot "$OUT/$1.png" >/dev/null
  echo "$OUT/$1.png"
}

shot city Garbage_Truck_Environmnet_Final_05 LEVEL 1
shot free Garbage_Truck_Environmnet_Free FREE 1
shot snow 5th_Snow_Environmnet MOUNTAIN_LEVELS 1
shot summer 6th_Summer_Environmnet MOUNTAIN_LEVELS 2
shot parking "Prado_Parking Environment New" TRUCK_PARKING 1

# The bin stop: the autopilot's run of city level 6, at the first bin's cut-scene
# (the hatch open, the arm over the body).
"$BIN" prove --replays "$TMP/replays" city-6 >/dev/null
"$BIN" --replay "$TMP/replays/city-6.qmr" --frames "${BIN_STOP_FRAME:-1300}" --screenshot "$OUT/bin-stop.png" >/dev/null
echo "$OUT/bin-stop.png"

# The main menu, its garage turning behind it.
"$BIN" --data-dir "$TMP/menu" --scene UIScene --frames 240 --screenshot "$OUT/menu.png" >/dev/null
echo "$OUT/menu.png"
