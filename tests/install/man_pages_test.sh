#!/bin/sh
# man_pages_test.sh GROFF PAGE...
#
# Renders each manual page as man(1) does (preconv for the UTF-8 text, the man
# macros) with all of groff's warnings on, and fails on any warning or error.
set -u
groff=$1
shift
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 "$groff" -k -man -Tutf8 -ww -z "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$warnings" ]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
