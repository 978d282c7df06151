#!/bin/sh
# Runs a command on a private D-Bus session bus with a temporary HOME, nothing of the user's.
#   with_session_bus.sh keyring COMMAND...  gnome-keyring's Secret Service, unlocked
#   with_session_bus.sh hung COMMAND...     a Secret Service name whose owner never answers
set -eu

if [ -z "${ORVELA_INSIDE_SESSION_BUS:-}" ]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/orvela-keychain-XXXXXX")
    trap 'rm -rf "$home"' EXIT
    mkdir -m 700 "$home/run"
    status=0
    env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" \
        XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        ORVELA_INSIDE_SESSION_BUS=1 \
        dbus-run-session -- sh "$0" "$@" || status=$?
    exit "$status"
fi

mode=$1
shift
helper=
case "$mode" in
    keyring)
        # The daemon leaves when the session bus goes away.
        printf 'test-login' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        ;;
    hung)
        /usr/bin/python3 -c '
import dbus, sys, time
bus = dbus.SessionBus()
bus.request_name("org.freedesktop.secrets")
open(sys.argv[1], "w").close()
time.sleep(120)  # owns the name and never reads a call
' "$HOME/hung-ready" &
        helper=$!
        tries=0
        while [ ! -e "$HOME/hung-ready" ]; do
            tries=$((tries + 1))
            if [ "$tries" -gt 100 ]; then
                echo "the silent Secret Service did not start" >&2
                kill "$helper"
                exit 1
            fi
            sleep 0.1
        done
        ;;
    *)
        echo "unknown mode $mode" >&2
        exit 2
        ;;
esac

status=0
"$@" || status=$?
if [ -n "$helper" ]; then
    kill "$helper" 2>/dev/null || true
fi
exit "$status"
