#!/usr/bin/env bash
# The window with a tray host and a fake tablet, as a user meets them:
#   window_tablet_test.sh BUILD_DIR [SHOT_DIR]
# Starts with the tablet absent, plugs it in and waits for the auto-sync, syncs again from the
# "Generate & Sync" button (the document is replaced in place, its handwriting files kept),
# unplugs the tablet, and drives the tray menu (Hide to Tray, Show Window, Auto-sync, Quit).
# Everything runs inside the fake tablet's private namespaces on a private X server with
# trayer as the tray host. Screenshots of the window during and after a run go to SHOT_DIR
# when given. Exit 77 (skipped) when a tool is missing or the machine refuses namespaces.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
build=$(realpath -m "${1:?usage: window_tablet_test.sh BUILD_DIR [SHOT_DIR]}")
shots=${2:+$(realpath -m "$2")}
app="$build/src/app/orvela"

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    [ -n "${work:-}" ] && [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2
    exit 1
}

if [ -z "${ORVELA_FAKE_TABLET:-}" ] && [ -z "${ORVELA_FAKE_TABLET_UNAVAILABLE:-}" ]; then
    [ -x "$app" ] || fail "no window program at $app"
    for tool in Xvfb trayer xdotool import convert unshare; do
        command -v "$tool" >/dev/null || skip "$tool is missing"
    done
    [ "$(id -u)" = 0 ] || skip "needs root for the private namespaces"
    exec "$repo/scripts/fake-tablet" --if-refused skip -- "$0" "$@"
fi
[ -z "${ORVELA_FAKE_TABLET_UNAVAILABLE:-}" ] || skip "$ORVELA_FAKE_TABLET_UNAVAILABLE"

# Inside the fake tablet's namespaces: only loopback exists, the tablet answers on
# 10.11.99.1 until its addresses are taken away.
readonly TABLET=10.11.99.1
readonly SECOND=10.11.99.2
documents=${ORVELA_FAKE_TABLET_DOCUMENTS:?}
work=$(mktemp -d /tmp/orvela-e2e.XXXXXX)
xvfb_pid=
trayer_pid=
app_pid=
cleanup() {
    set +e
    for pid in $app_pid $trayer_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The second address first: taking the first one away would take its neighbour with it.
unplug() {
    ip addr del "$SECOND/24" dev lo
    ip addr del "$TABLET/24" dev lo
}
plug() {
    ip addr add "$TABLET/24" dev lo
    ip addr add "$SECOND/24" dev lo
}
unplug

# A user's home: one local calendar, auto-sync on, the tablet's password in an older settings
# file (the window takes it over into the credential store, here memory).
home="$work/home"
mkdir -p "$home/.orvela" "$home/Calendars"
cat >"$home/Calendars/work.ics" <<'EOF'
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Orvela//End to end//EN
BEGIN:VEVENT
UID:standup@orvela.test
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260105T090000
DTEND;TZID=Europe/Berlin:20260105T093000
RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=60
SUMMARY:Standup
END:VEVENT
BEGIN:VEVENT
UID:review@orvela.test
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260310T140000
DTEND;TZID=Europe/Berlin:20260310T153000
SUMMARY:Quarterly review
END:VEVENT
END:VCALENDAR
EOF
cat >"$home/.orvela/config.json" <<EOF
{
  "calendars": [{"url": "file://$home/Calendars/work.ics", "color": "#2196F3", "name": "Work"}],
  "timezone": "Europe/Berlin",
  "default_year": 2026,
  "sync_folder": "$home/Planners",
  "pdf_filename": "Planner 2026",
  "auto_sync_on_connect": true,
  "ssh_password": "$ORVELA_FAKE_TABLET_PASSWORD"
}
EOF

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start within 10 s"
export DISPLAY=":$(head -n 1 "$work/display")"

# The tray host along the bottom edge, left; the window opens at the top left above it.
trayer --edge bottom --align left --widthtype request --height 24 --SetDockType false \
    --transparent false >"$work/trayer.log" 2>&1 &
trayer_pid=$!
timeout 10 xdotool search --sync --class trayer >/dev/null 2>&1 ||
    fail "trayer did not start within 10 s: $(cat "$work/trayer.log")"

# No session bus: the tray icon goes to trayer over the X11 tray protocol, and the credential
# store falls back to memory at once.
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
    "$app" >"$work/app.log" 2>&1 &
app_pid=$!

# Waits (bounded) until the log holds COUNT lines matching PATTERN.
wait_for_line() {
    local pattern=$1 count=${2:-1} seconds=${3:-30}
    local tries=$((seconds * 10))
    for _ in $(seq 1 "$tries"); do
        if [ "$(grep -c -F -- "$pattern" "$work/app.log" || true)" -ge "$count" ]; then
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || fail "the window ended while waiting for \"$pattern\""
        sleep 0.1
    done
    fail "no line \"$pattern\" (x$count) within $seconds s"
}
no_line() {
    ! grep -q -F -- "$1" "$work/app.log" || fail "unexpected line \"$1\""
}

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Orvela$' 2>/dev/null | head -n 1) ||
    fail "the window did not appear within 20 s"
wait_for_line "✓ Ready!"
wait_for_line "✓ System tray icon started"

# The tray icon sits in trayer's strip, which fits the icon (its right end).
tray=$(xdotool search --onlyvisible --class trayer | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$tray")"
icon_x=$((X + WIDTH - 12))
icon_y=$((Y + HEIGHT / 2))
tray_shot() {
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "png:$1"
}
same_picture() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]
}
window_shot() {
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    xdotool mousemove 1279 1023
    import -window "$window" "png:$shots/$1"
}
keep_shot() {
    [ -z "$shots" ] || cp "$1" "$shots/$2"
}

sleep 4  # several monitor ticks with the tablet absent
no_line "✓ reMarkable connected via USB"
tray_shot "$work/tray-default.png"
window_shot window-tablet-absent.png

# Plug in: noticed within about 4 s, auto-sync 5 s later.
plug
plugged_at=$(date +%s.%N)
wait_for_line "✓ reMarkable connected via USB" 1 15
wait_for_line "Starting auto-sync in 5 seconds..."
wait_for_line "Auto-sync triggered..." 1 15
wait_for_line "Syncing to reMarkable device..." 1 60
upload_at=$(date +%s.%N)
wait_for_line "✓ Successfully synced to device!" 1 60
awk -v a="$plugged_at" -v b="$upload_at" 'BEGIN { printf "tablet up to upload start: %.1f s\n", b - a }'

# One document on the tablet, its identifier stored.
mapfile -t pdfs < <(find "$documents" -maxdepth 1 -name '*.pdf')
[ "${#pdfs[@]}" = 1 ] || fail "expected one planner on the tablet, found ${#pdfs[@]}"
uuid=$(basename "${pdfs[0]}" .pdf)
grep -q "\"device_doc_uuid\": *\"$uuid\"" "$home/.orvela/config.json" ||
    fail "device_doc_uuid is not $uuid"
grep -q '"visibleName": *"Planner 2026"' "$documents/$uuid.metadata" ||
    fail "the document's name is not \"Planner 2026\""
tray_shot "$work/tray-success.png"
! same_picture "$work/tray-default.png" "$work/tray-success.png" ||
    fail "the tray icon did not change to its success state"
keep_shot "$work/tray-default.png" tray-default.png
keep_shot "$work/tray-success.png" tray-success.png
window_shot window-after-sync.png

# Handwriting on the first page, then a sync from the button: replaced in place.
mkdir -p "$documents/$uuid"
echo "strokes" >"$documents/$uuid/page-1.rm"
first_time=$(stat -c %Y "${pdfs[0]}")
sleep 1.1  # a later modification time (the same planner is written byte for byte the same)
# "Generate & Sync" at the left of the Sync panel (the window is 900 × 825 at its start).
xdotool mousemove --window "$window" 115 557 click 1
wait_for_line "Starting sync process..." 2 10
window_shot window-during-sync.png
wait_for_line "✓ Successfully synced to device!" 2 60
mapfile -t pdfs < <(find "$documents" -maxdepth 1 -name '*.pdf')
[ "${#pdfs[@]}" = 1 ] && [ "$(basename "${pdfs[0]}" .pdf)" = "$uuid" ] ||
    fail "the second sync did not replace the document in place"
[ "$(stat -c %Y "${pdfs[0]}")" -gt "$first_time" ] || fail "the planner file was not replaced"
[ "$(cat "$documents/$uuid/page-1.rm")" = strokes ] || fail "the handwriting file changed"

# Unplug: the default tray state comes back.
unplug
wait_for_line "Device disconnected" 1 15
sleep 0.5
tray_shot "$work/tray-unplugged.png"
same_picture "$work/tray-default.png" "$work/tray-unplugged.png" ||
    fail "the tray icon did not return to its default state"

# The tray menu: right-click the icon, then pick an item by its position.
tray_menu() {
    local item=$1
    xdotool mousemove "$icon_x" "$icon_y" click 3
    sleep 0.5
    [ "$item" != 1 ] || [ -z "$shots" ] || import -window root "png:$shots/tray-menu.png"
    for _ in $(seq 1 "$item"); do xdotool key Down; done
    xdotool key Return
    sleep 0.5
}
visible() {
    xdotool search --onlyvisible --name '^Orvela$' >/dev/null 2>&1
}
tray_menu 2 # Hide to Tray
for _ in $(seq 1 30); do visible || break; sleep 0.1; done
! visible || fail "Hide to Tray left the window on the screen"
tray_menu 1 # Show Window
for _ in $(seq 1 30); do visible && break; sleep 0.1; done
visible || fail "Show Window did not bring the window back"
tray_menu 3 # Auto-sync
wait_for_line "Auto-sync disabled (from tray)" 1 5
grep -q '"auto_sync_on_connect": *false' "$home/.orvela/config.json" ||
    fail "the tray's Auto-sync did not store the setting"
tray_menu 4 # Quit
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$app_pid" 2>/dev/null || fail "Quit did not end the application"
wait "$app_pid" || fail "the application ended with an error after Quit"
app_pid=
echo "PASS"
