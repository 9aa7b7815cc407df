#!/usr/bin/env bash
# scripts/bench over stand-in benchmark programs, in a copy of the repo's scripts folder:
# - a program that dies in one of three runs before printing its lines leaves those lines failed,
#   not met on the runs that printed them, with its last words below and exit code 1;
# - a series where every run measured ends with exit code 0, its lines met or not by their figures.
source "$(dirname "${BASH_SOURCE[0]}")/scripttest.sh"

mkdir -p "$work/repo/scripts" "$work/repo/build/bench" "$work/bin"
cp "$source_dir/scripts/bench" "$work/repo/scripts/"
# The virtual display is not what is tested: the stand-in runs the program as it is.
printf '#!/usr/bin/env bash\nwhile [[ "$1" == -* ]]; do [[ "$1" == -s ]] && shift; shift; done\nexec "$@"\n' >"$work/bin/xvfb-run"
chmod +x "$work/bin/xvfb-run"
# Crashes in its second run before it prints anything; its other runs print a ratio and an answer.
cat >"$work/repo/build/bench/bench_archiving" <<EOF
#!/usr/bin/env bash
n=\$(( \$(cat "$work/count" 2>/dev/null || echo 0) + 1 )); echo \$n >"$work/count"
if [[ \$n -eq 2 ]]; then echo "half-way through"; kill -SEGV \$\$; fi
echo "goal archive | 100000 records | the stand-in / its floor | 1.2\$n | <= 2.00x | met"
echo "goal archive | 100000 records | the stand-in's answer | no | no | met"
EOF
cat >"$work/repo/build/bench/bench_search" <<'EOF'
#!/usr/bin/env bash
echo "goal 1 | 100000 records | a line met | 0.50 | <= 1.00x | met"
echo "goal 1 | 100000 records | a line not met | 1.50 | <= 1.00x | NOT met"
EOF
chmod +x "$work/repo/build/bench/"*

code=0
PATH="$work/bin:$PATH" "$work/repo/scripts/bench" --runs 3 100000 >"$work/out" 2>/dev/null || code=$?
[ "$code" -eq 1 ] || fail "a series with a crashed run ended with exit code $code"
grep -q '^goal archive | 100000 records | the stand-in / its floor | 1.2[0-9] (1.21-1.23), 1 of 3 runs failed | .* | failed (see below[;)]' "$work/out" \
  || fail "the ratio line of the program that crashed once is not failed"
grep -q "^goal archive | 100000 records | the stand-in's answer | no, no, 1 of 3 runs failed | .* | failed (see below[;)]" "$work/out" \
  || fail "the answer line of the program that crashed once is not failed"
grep -q '^FAILED | after | bench_archiving | 100000 | bench_archiving ended with exit code 139 | half-way through.* | run 2 of 3 ' "$work/out" \
  || fail "the crash is not told with its last words and its run"
grep -q '^goal 1 | 100000 records | a line met | 0.50 (0.50-0.50) | .* | met' "$work/out" \
  || fail "the other program's line is not there as met"

rm -f "$work/count" "$work/out"
code=0
PATH="$work/bin:$PATH" "$work/repo/scripts/bench" --runs 3 --only search 100000 >"$work/out" 2>/dev/null || code=$?
[ "$code" -eq 0 ] || fail "a series where every run measured ended with exit code $code"
grep -q '^goal 1 | 100000 records | a line not met | 1.50 (1.50-1.50) | .* | NOT met' "$work/out" \
  || fail "a line not met is not told as such"
! grep -q '^FAILED' "$work/out" || fail "a series with no failure tells one"
echo "ok"
