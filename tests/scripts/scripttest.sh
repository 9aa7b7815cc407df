# What every test of a script under scripts/ begins with: the repo's folder from its first
# argument, a work folder of its own removed at the end, and fail, which tells why with the
# script's output and ends the test.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1"
  [ -f "$work/out" ] && cat "$work/out"
  exit 1
}
