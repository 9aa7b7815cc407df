#!/usr/bin/env bash
# scripts/start as a new seller meets it, run in a copy of the scripts folder with a cmake that writes
# down how it was called and plays a build, nothing to install, and stand-ins for the simulator, the
# two servers and the program:
# - it builds the program and the simulator, and nothing else (the first start must not wait for the
#   tests and benchmarks), in one line of progress;
# - a build that fails shows its errors in full, and nothing starts;
# - a simulator that does not start is told, with what it said;
# - a start that comes up ends with what the seller types at the first refresh, last and alone.
source "$(dirname "${BASH_SOURCE[0]}")/scripttest.sh"

mkdir -p "$work/repo/scripts" "$work/repo/build/sim" "$work/repo/build/src/app" "$work/bin"
cp "$source_dir/scripts/start" "$source_dir/scripts/build" "$work/repo/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/repo/scripts/setup"
# The build as Ninja tells it, step by step, with a compiler's warning on the way; BUILD_FAILS ends it
# with a compiler's error.
cat >"$work/bin/cmake" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/cmake-calls"
[[ " \$* " == *" --build "* ]] || exit 0
for n in 1 2 3; do echo "[\$n/3] Building CXX object src/part\$n.cpp.o"; done
echo "src/part2.cpp:7:5: warning: unused variable 'x' [-Wunused-variable]"
if [ -n "\${BUILD_FAILS:-}" ]; then
  echo "FAILED: src/part3.cpp.o"
  echo "src/part3.cpp:12:1: error: expected ';' before '}' token"
  echo "ninja: build stopped: subcommand failed."
  exit 1
fi
EOF
# Servers that print their port first and then wait, as scripts/ftpserver.py and smtpserver.py do.
for server in ftpserver smtpserver; do
  printf 'import time\nprint(2100, flush=True)\ntime.sleep(600)\n' >"$work/repo/scripts/$server.py"
done
# The program writes down the browser engine's flags it was given and prints a line of the engine's
# on the way, as the engine does on a display without a graphics card; PROGRAM_FAILS ends it so.
printf '#!/usr/bin/env bash\necho "flags: ${QTWEBENGINE_CHROMIUM_FLAGS:-}" >"%s"\n%s\n%s\n' "$work/program-started" \
  'echo "[1:2:ERROR:command_buffer_proxy_impl.cc(126)] Failed to send GpuControl.CreateCommandBuffer." >&2' \
  '[ -z "${PROGRAM_FAILS:-}" ] || { echo "the program could not open its display" >&2; exit 3; }' \
  >"$work/repo/build/src/app/brindlemark"
chmod +x "$work/repo/scripts/"* "$work/bin/cmake" "$work/repo/build/src/app/brindlemark"

start() {
  status=0
  PATH="$work/bin:$PATH" "$work/repo/scripts/start" >"$work/out" 2>&1 || status=$?
}

# ---- a simulator that does not start ----
printf '#!/usr/bin/env bash\necho "no simulator here" >&2\nexit 1\n' >"$work/repo/build/sim/brindlemark-sim"
chmod +x "$work/repo/build/sim/brindlemark-sim"
start
[ "$status" -ne 0 ] || fail "scripts/start went on without a simulator"
grep -q "The site simulator did not start" "$work/out" || fail "no word of the simulator"
grep -q "no simulator here" "$work/out" || fail "what the simulator said is not shown"
[ ! -e "$work/program-started" ] || fail "the program started without a simulator"

builds=$(grep -- "--build" "$work/cmake-calls" || true)
if [ "$(printf '%s\n' "$builds" | grep -c -- "--build")" -ne 1 ]; then
  echo "FAIL: expected one build, cmake was called so:"; cat "$work/cmake-calls"; exit 1
fi
targets=$(printf '%s\n' "$builds" | sed -n 's/.*--target //p' | tr ' ' '\n' | sort | tr '\n' ' ')
if [ "$targets" != "brindlemark brindlemark-sim " ]; then
  echo "FAIL: the start built \"${targets:-everything}\" instead of the program and the simulator:"
  cat "$work/cmake-calls"; exit 1
fi
# The build is one line of progress, without the build's own lines.
! grep -q -e '^\[[0-9]*/3\]' -e 'warning:' "$work/out" || fail "the build's own lines are shown"
[ "$(grep -c '^Building ' "$work/out")" -eq 1 ] || fail "the build is not one line of progress"
grep -q '^Building .*\.\.\. done$' "$work/out" || fail "the build's line does not end done"

# ---- a build that fails ----
BUILD_FAILS=1 start
[ "$status" -ne 0 ] || fail "scripts/start went on after a failed build"
for said in "FAILED: src/part3.cpp.o" "src/part3.cpp:12:1: error: expected ';' before '}' token" \
            "ninja: build stopped: subcommand failed."; do
  grep -q -F -- "$said" "$work/out" || fail "the failed build's \"$said\" is not shown"
done
! grep -q '^\[[0-9]*/3\]' "$work/out" || fail "the failed build's step lines are shown"
! grep -q "site simulator" "$work/out" || fail "the simulator was started after a failed build"

# ---- a start that comes up ----
# The simulator's lines as it prints them, and its vendor's site answering on a port of its own.
cat >"$work/repo/build/sim/brindlemark-sim" <<'EOF'
#!/usr/bin/python3
import http.server, socketserver
class Answer(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200); self.end_headers(); self.wfile.write(b"vars")
    def log_message(self, *args):
        pass
server = socketserver.TCPServer(("127.0.0.1", 0), Answer)
port = server.server_address[1]
print(f"brindlemark-sim: serving on http://127.0.0.1:{port}")
print(f"brindlemark-sim: eBay               http://127.0.0.2:{port}")
print("brindlemark-sim: scenario demo: 3 items; the seller's user ID is \"harbor_seller\", password \"pass-2468\"")
print("brindlemark-sim: the seller's PayPal e-mail address is \"seller@example.com\", password \"pp-1357\"")
print(f"brindlemark-sim: control route http://127.0.0.1:{port}/sim/control", flush=True)
server.serve_forever()
EOF
start
[ "$status" -eq 0 ] || fail "scripts/start did not come up"
[ -e "$work/program-started" ] || fail "the program did not start"
grep -q "PayPal e-mail address" "$work/out" || fail "the simulator's other lines are not shown"
grep -q "^Mail server (SMTP)" "$work/out" || fail "the mail server's line is not shown"
# The last lines: a blank line, the sign-in, its two values, a blank line; nowhere else the password.
mapfile -t last < <(tail -n 5 "$work/out")
[ -z "${last[0]}" ] && [ -z "${last[4]}" ] || fail "the sign-in does not stand alone"
[[ ${last[1]} == *"Refresh Data"* ]] || fail "the sign-in is not said for the first Refresh Data"
[[ ${last[2]} =~ ^\ +eBay\ User\ ID:\ +harbor_seller$ ]] || fail "the user ID is not the last but one line"
[[ ${last[3]} =~ ^\ +Password:\ +pass-2468$ ]] || fail "the password is not the last line"
[ "$(grep -c "pass-2468" "$work/out")" -eq 1 ] || fail "the password stands elsewhere too"
# What the program printed while it ran is in the file named above the sign-in, not after it.
program_log=$(sed -n "s/^Brindlemark's own messages go to \(.*\)\.$/\1/p" "$work/out")
[ -n "$program_log" ] && grep -q "GpuControl" "$program_log" || fail "the program's messages are not in the file named"
rm -f "$program_log"
# A program that ends in failure says why, and the start ends so too.
PROGRAM_FAILS=1 start
[ "$status" -eq 3 ] || fail "a program that failed ended the start with status $status"
grep -q "the program could not open its display" "$work/out" || fail "a failed program's messages are not shown"
rm -f "$(sed -n "s/^Brindlemark's own messages go to \(.*\)\.$/\1/p" "$work/out")"
# As root the browser engine runs without its sandbox, said above the sign-in, not by the program after it.
if [ "$(id -u)" -eq 0 ]; then
  grep -q -e "--no-sandbox" "$work/program-started" || fail "the program was started as root with the sandbox"
  grep -q "runs as root" "$work/out" || fail "the sandbox switched off is not told"
fi
echo "scripts/start builds ${targets% } in one line and ends with the sign-in"
