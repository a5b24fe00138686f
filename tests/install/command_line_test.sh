#!/bin/sh
# command_line_test.sh VELMORA CLICK_WINDOW DESKTOP_ENTRY VERSION WORK
#
# The program's command line as a user meets it:
# 1. --help and --version answer on standard output with status 0 and no
#    display at all (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).
# 2. An unknown option or a second file is status 64 with the complaint on
#    standard error, with no display at all too (Qt's own options, such as
#    -style, are no complaint).
# 3. On a virtual X display, `velmora FILE` with a file of the wrong line
#    count opens the window and then the load command's message box
#    "Informacja" (which the load shows only once the window is up); the
#    window's WM_CLASS class is the desktop entry's StartupWMClass, so docks
#    group the window with its launcher.
set -u
velmora=$1
click=$2
entry=$3
version=$4
work=$5
rm -rf "$work" && mkdir -p "$work"
fail() { echo "command line test: $*" >&2; exit 1; }

# Step 1.
nodisplay="env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
$nodisplay "$velmora" --help >"$work/out" 2>"$work/err" || fail "--help: status $?"
grep -q '^Usage: velmora \[OPTION\]... \[FILE\]$' "$work/out" || fail "--help printed: $(cat "$work/out" "$work/err")"
$nodisplay "$velmora" --version >"$work/out" 2>"$work/err" || fail "--version: status $?"
[ "$(cat "$work/out")" = "velmora $version" ] || fail "--version printed: $(cat "$work/out" "$work/err")"

# Step 2.
for args in "--frobnicate" "-v" "a.txt b.txt" "-style fusion --frobnicate" "-reverse a.txt b.txt"; do
  # shellcheck disable=SC2086
  $nodisplay "$velmora" $args >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 64 ] || fail "velmora $args: status $status, expected 64"
  grep -q "^velmora: " "$work/err" || fail "velmora $args: no complaint on standard error"
  [ -s "$work/out" ] && fail "velmora $args: printed on standard output"
done

# Step 3. Xvfb picks a free display itself (-displayfd), so this test may run
# beside others that use a virtual display.
printf '1\r\n2\r\n' >"$work/two-lines.txt"
class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$class" ] || fail "the desktop entry has no StartupWMClass"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
velmora_pid=
trap 'kill $velmora_pid $xvfb 2>/dev/null' EXIT
waited=0
until [ -s "$work/display" ]; do
  [ $waited -ge 200 ] && fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
  waited=$((waited + 1))
done
export DISPLAY=":$(cat "$work/display")"
QT_QPA_PLATFORM=xcb "$velmora" "$work/two-lines.txt" 2>/dev/null &
velmora_pid=$!
"$click" "Informacja" 1 1 30 || fail "no message box for the file given on the command line"
wm_class=$(xprop -name "Velmora - metoda Gaussa v$version" WM_CLASS)
case "$wm_class" in
  *", \"$class\"") ;;
  *) fail "window class [$wm_class], the desktop entry says $class" ;;
esac
