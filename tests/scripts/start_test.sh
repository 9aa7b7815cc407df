#!/usr/bin/env bash
# scripts/start builds the program and the simulator it starts, and nothing else: the first start
# must not wait for the tests and benchmarks. Runs the real start and build scripts in a copy of the
# scripts folder, with a cmake that only writes down how it was called, nothing to install, and a
# simulator that does not start (so the script stops there, with its message).
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/repo/scripts" "$work/repo/build/sim" "$work/bin"
cp "$source_dir/scripts/start" "$source_dir/scripts/build" "$work/repo/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/repo/scripts/setup"
printf '#!/usr/bin/env bash\necho "no simulator here" >&2\nexit 1\n' >"$work/repo/build/sim/brindlemark-sim"
printf '#!/usr/bin/env bash\necho "$*" >>"%s"\n' "$work/cmake-calls" >"$work/bin/cmake"
chmod +x "$work/repo/scripts/"* "$work/repo/build/sim/brindlemark-sim" "$work/bin/cmake"

status=0
PATH="$work/bin:$PATH" "$work/repo/scripts/start" >"$work/out" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: scripts/start went on without a simulator"; cat "$work/out"; exit 1
fi
grep -q "The site simulator did not start" "$work/out" || { echo "FAIL: no word of the simulator:"; cat "$work/out"; exit 1; }

builds=$(grep -- "--build" "$work/cmake-calls" || true)
if [ "$(printf '%s\n' "$builds" | grep -c -- "--build")" -ne 1 ]; then
  echo "FAIL: expected one build, cmake was called so:"; cat "$work/cmake-calls"; exit 1
fi
targets=$(printf '%s\n' "$builds" | sed -n 's/.*--target //p' | tr ' ' '\n' | sort | tr '\n' ' ')
if [ "$targets" != "brindlemark brindlemark-sim " ]; then
  echo "FAIL: the start built \"${targets:-everything}\" instead of the program and the simulator:"
  cat "$work/cmake-calls"; exit 1
fi
echo "scripts/start builds: $targets"
