#!/usr/bin/env bash
# Runs the black-box Host tests against one program:
#   tests/host/run.sh build/linux/Brantelo
#   tests/host/run.sh build/windows/Brantelo.exe      (through wine, in the prefix build/wineprefix)
# Further arguments go to node's test runner.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:?usage: tests/host/run.sh PROGRAM [node --test arguments]}"
shift
case "$program" in /*) ;; *) program="$repo/$program" ;; esac
[ -x "$program" ] || [ -f "$program" ] || { echo "no program at $program" >&2; exit 1; }

# The idle-exit file alone takes three minutes: it runs in a runner of its own, started first, while the
# other files run at once beside it.
idle="$repo/tests/host/idle_exit.test.mjs"
others=()
for f in "$repo"/tests/host/*.test.mjs; do
  [ "$f" = "$idle" ] || others+=("$f")
done
concurrency=$(( ${#others[@]} > 4 ? ${#others[@]} : 4 ))

run_all() {
  local idle_status=0 others_status=0
  node --test "$@" "$idle" &
  local idle_pid=$!
  node --test --test-concurrency="$concurrency" "$@" "${others[@]}" || others_status=$?
  wait "$idle_pid" || idle_status=$?
  (( idle_status == 0 && others_status == 0 ))
}

if [[ "$program" == *.exe ]]; then
  export WINEPREFIX="${WINEPREFIX:-$repo/build/wineprefix}"
  export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  export BRANTELO_HOST="wine $program"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
  # One wineserver for the whole run (when none runs yet); each test process also holds the session it
  # prepared (see prepareWine in harness.mjs), so the prefix's registry is adjusted in the session its
  # Hosts run in.
  wineserver -p || true
  node -e "import('$repo/tests/host/harness.mjs').then((h) => h.prepareWine())"
  status=0
  run_all "$@" || status=$?
  wineserver -k || true
  exit $status
else
  export BRANTELO_HOST="$program"
  run_all "$@"
fi
