#!/usr/bin/env bash
# The catalogue credentials in a real Secret Service keyring. A private session bus
# (dbus-run-session) carries a throwaway gnome-keyring daemon, unlocked with a dummy password, in a
# temporary home; the RealKeyring test cases run against it (they skip in every other run), then
# the daemon is stopped by its process id. DISPLAY is unset so that no unlock prompt can appear.
# Skipped with a message where gnome-keyring is not installed.
#
# Usage: keyring.test.sh <build folder>
set -uo pipefail

build="${1:?build folder}"
tests="$build/quibe_tests"
[[ -x "$tests" ]] || { echo "no test program at $tests"; exit 1; }

for tool in gnome-keyring-daemon dbus-run-session dbus-send; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED the keyring test: $tool is not installed (scripts/install-deps installs gnome-keyring)"
        exit 0
    fi
done

root="$(mktemp -d /tmp/quibe-keyring-XXXXXX)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/data" "$root/run"
chmod 700 "$root/run"

# Runs inside the private bus: start the daemon, wait for its name, run the cases, stop it.
cat >"$root/inside.sh" <<'INSIDE'
set -uo pipefail
printf 'dummy-keyring-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/daemon.log" 2>&1 &
daemon=$!

stop_daemon() {
    kill -TERM "$daemon" 2>/dev/null || return 0
    for _ in $(seq 1 50); do
        kill -0 "$daemon" 2>/dev/null || { wait "$daemon" 2>/dev/null; return 0; }
        sleep 0.1
    done
    kill -KILL "$daemon" 2>/dev/null
    wait "$daemon" 2>/dev/null
}
trap stop_daemon EXIT

# The daemon takes its bus name a moment after it starts.
owned=no
for _ in $(seq 1 200); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
        owned=yes
        break
    fi
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.05
done
if [[ $owned != yes ]]; then
    echo "the keyring daemon never took org.freedesktop.secrets:"
    cat "$HOME/daemon.log"
    exit 1
fi

QUIBE_REAL_KEYRING_TESTS=1 "$QUIBE_TESTS" --gtest_filter='RealKeyring.*' --gtest_color=no
INSIDE

# Under the address sanitizer, the suppressions the test scripts use elsewhere apply here too.
# GLib has no frame pointers: only the slow unwinder sees the library frames they name.
suppressions="$(cd "$(dirname "$0")/../support" && pwd)/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$suppressions:print_suppressions=0}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

output="$root/output.txt"
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$root" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/run" QUIBE_TESTS="$tests" \
    dbus-run-session -- bash "$root/inside.sh" >"$output" 2>&1
code=$?
cat "$output"

if [[ $code -ne 0 ]]; then
    echo "keyring test failed ($code)"
    exit 1
fi
if grep -q "built without libsecret" "$output"; then
    echo "SKIPPED the keyring test: the build has no libsecret"
    exit 0
fi
if ! grep -q "^\[  PASSED  \] 1 test" "$output" || grep -q "^\[  SKIPPED \]" "$output"; then
    echo "the keyring cases did not run"
    exit 1
fi
echo "keyring test passed"
