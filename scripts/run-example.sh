#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds grindle and runs it on the example files in examples/, in a scratch
# folder under build/, so the report never lands in the source tree.
# Arguments are passed on to grindle.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DBUILD_TESTING=OFF -DGRINDLE_WERROR=ON >/dev/null
cmake --build "$top/build" --target grindle -j2 >/dev/null
run="$top/build/example-run"
mkdir -p "$run"
cp "$top/examples/Varnook.ini" "$top/examples/Obits.txt" "$run/"
cd "$run"
status=0
"$top/build/driver/grindle" "$@" || status=$?
echo "Report: $run/Quorblat.txt"
exit $status
