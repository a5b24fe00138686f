#!/bin/sh
# smoke_test.sh VELMORA CLICK_WINDOW VERSION
#
# Starts the program on a virtual X display, waits for its main window by
# caption, presses the Close speed button (client 501, 117: the middle of
# SpeedButton2 at 480, 96, 42 x 42) and expects the program to end by itself
# with status 0 within ten seconds.
set -u
velmora=$1
click=$2
version=$3

exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" sh -c '
  velmora=$1
  click=$2
  version=$3
  QT_QPA_PLATFORM=xcb "$velmora" &
  pid=$!
  if ! "$click" "Velmora - metoda Gaussa v$version" 501 117 20; then
    kill $pid 2>/dev/null
    echo "smoke test: the main window did not appear" >&2
    exit 1
  fi
  waited=0
  while kill -0 $pid 2>/dev/null; do
    if [ $waited -ge 100 ]; then
      kill $pid
      echo "smoke test: the program did not end after the Close button" >&2
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait $pid
  status=$?
  echo "velmora exit status: $status"
  exit $status
' sh "$velmora" "$click" "$version"
