#!/bin/sh
# package_test.sh BUILD_DIR WORK LINTIAN
#
# Builds the .deb of `make package` from BUILD_DIR into WORK and checks it:
# 1. it holds the programs, the desktop entry, the icons, the software-centre
#    entry, the manual pages and the copyright notice, under /usr;
# 2. its dependencies were worked out from the programs (the Qt libraries
#    they link) and name the font the windows use;
# 3. lintian reports no error (warnings are listed in the README).
set -u
build=$1
work=$2
lintian=$3
rm -rf "$work" && mkdir -p "$work"
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/velmora_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no velmora_*.deb in $work"

# Step 1.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' >"$work/contents"
echo "contents of $deb:"
cat "$work/contents"
for path in /usr/bin/velmora /usr/bin/velmora-solve \
            /usr/share/applications/org.velmora.Velmora.desktop \
            /usr/share/metainfo/org.velmora.Velmora.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/org.velmora.Velmora.svg \
            /usr/share/icons/hicolor/16x16/apps/org.velmora.Velmora.png \
            /usr/share/icons/hicolor/32x32/apps/org.velmora.Velmora.png \
            /usr/share/icons/hicolor/48x48/apps/org.velmora.Velmora.png \
            /usr/share/icons/hicolor/256x256/apps/org.velmora.Velmora.png \
            /usr/share/man/man1/velmora.1.gz /usr/share/man/man1/velmora-solve.1.gz \
            /usr/share/doc/velmora/copyright; do
  grep -qx "$path" "$work/contents" || fail "$path is not in the package"
done

# Step 2.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libc6 libqt6core6 libqt6widgets6 fonts-liberation; do
  echo "$depends" | grep -q "\\b$package\\b" || fail "Depends lacks $package"
done

# Step 3.
"$lintian" --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1
status=$?
cat "$work/lintian.log"
[ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"
