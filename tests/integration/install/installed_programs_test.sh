#!/usr/bin/env bash
# Installs the build into a temporary prefix (DESTDIR, prefix /usr) and runs both programs from
# there, as they run once installed:
#   installed_programs_test.sh BUILD_DIR
# The programs run in private mount and network namespaces in which the source tree's resources
# and the whole build tree are covered by empty folders, so whatever images and fonts they find
# come from the installed share/orvela, and no tablet or other address is reachable:
# - orvela-cli generate writes the sample planner with the CJK fonts embedded (without the
#   installed fonts it would be set in Helvetica), and `orvela-cli --help` is answered by the
#   full program it hands over to, and a planner from a calendar (made by that program in
#   lib/orvela) has the same fonts embedded;
# - the window starts offscreen, reports itself ready, and logs no image as not found.
# Exit 77 (skipped) when a tool is missing or the machine refuses namespaces.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
build=$(realpath -m "${1:?usage: installed_programs_test.sh BUILD_DIR}")

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    [ -f "${work:-}/window.log" ] && sed 's/^/  window: /' "$work/window.log" >&2
    exit 1
}

if [ -z "${ORVELA_INSTALL_TEST_WORK:-}" ]; then
    for tool in cmake pdffonts unshare mount; do
        command -v "$tool" >/dev/null || skip "$tool is missing"
    done
    namespaces=(--mount --net)
    [ "$(id -u)" = 0 ] || namespaces+=(--map-root-user)
    unshare "${namespaces[@]}" true 2>/dev/null || skip "the machine refuses private namespaces"

    work=$(mktemp -d /tmp/orvela-install.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
        { cat "$work/install.log" >&2; fail "cmake --install failed"; }
    ORVELA_INSTALL_TEST_WORK=$work unshare "${namespaces[@]}" "$0" "$@"
    exit
fi

# Inside the private namespaces: mounts made here vanish with them.
work=$ORVELA_INSTALL_TEST_WORK
prefix=$work/root/usr
for hidden in "$repo/resources" "$build"; do
    mount -t tmpfs -o size=1m orvela-hidden "$hidden" || fail "cannot cover $hidden"
done
unset ORVELA_FONTS_DIR ORVELA_RESOURCE_BASE XDG_CONFIG_HOME XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

for program in orvela orvela-cli; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not installed in $prefix/bin"
done

# The CLI: the planner's text is set in the installed Noto Sans CJK faces, embedded.
"$prefix/bin/orvela-cli" generate --day-map "$repo/samples/sample-day-map.json" \
    --output "$work/planner.pdf" >"$work/cli.log" 2>&1 ||
    { cat "$work/cli.log" >&2; fail "orvela-cli generate failed"; }
expect_cjk_faces() {
    local fonts face
    fonts=$(pdffonts "$1") || fail "pdffonts cannot read $1"
    for face in NotoSansCJKtc-Regular NotoSansCJKtc-Bold; do
        # Columns: name type encoding emb sub uni ...; the name carries a subset prefix.
        awk -v face="$face" '$1 ~ ("\\+" face "$") && $(NF-4) == "yes" { found = 1 } END { exit !found }' \
            <<<"$fonts" || fail "$face is not embedded in $1; its fonts:
$fonts"
    done
}
expect_cjk_faces "$work/planner.pdf"

# A planner from a calendar is made by the full program in lib/orvela, with the same fonts.
printf '%s\r\n' BEGIN:VCALENDAR VERSION:2.0 PRODID:-//test//EN BEGIN:VEVENT UID:cjk@test \
    DTSTAMP:20260101T000000Z DTSTART:20260310T090000Z DTEND:20260310T100000Z \
    "SUMMARY:Meet 会议" END:VEVENT END:VCALENDAR >"$work/cjk.ics"
"$prefix/bin/orvela-cli" generate --calendar "file://$work/cjk.ics" --year 2026 --timezone UTC \
    --output "$work/calendar.pdf" >"$work/calendar.log" 2>&1 ||
    { cat "$work/calendar.log" >&2; fail "orvela-cli generate --calendar failed"; }
expect_cjk_faces "$work/calendar.pdf"

# Other command lines go to the full program, installed in a private folder.
"$prefix/bin/orvela-cli" --help >"$work/help.log" 2>&1 ||
    { cat "$work/help.log" >&2; fail "orvela-cli --help failed"; }
grep -q "sync" "$work/help.log" || fail "orvela-cli --help does not list the sync command:
$(cat "$work/help.log")"

# The window: offscreen, until it reports itself ready (bounded: 600 checks, 0.2 s apart).
QT_QPA_PLATFORM=offscreen "$prefix/bin/orvela" >"$work/window.log" 2>&1 &
window=$!
ready=
for _ in $(seq 600); do
    if grep -q "✓ Ready!" "$work/window.log"; then
        ready=1
        break
    fi
    kill -0 "$window" 2>/dev/null || break
    sleep 0.2
done
kill "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true
[ -n "$ready" ] || fail "the window did not report itself ready"
if grep -iE "(icon|logo|image)s? (was )?not found" "$work/window.log" >&2; then
    fail "the window did not find its images in $prefix/share/orvela"
fi
# The header's logos are read from the same installed folder as the icons; a missing logo is
# replaced by the name as text without a log line, so the files are checked here.
for logo in orvela-logo-light.png orvela-logo-dark.png; do
    [ -s "$prefix/share/orvela/logo/$logo" ] || fail "$logo is not installed"
done
echo "PASS: both programs ran from $prefix"
