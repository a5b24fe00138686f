#!/bin/sh
# Renders the PNGs next to their SVG drawings (needs rsvg-convert, Debian
# package librsvg2-bin). The PNGs are committed, so only run this after
# changing a drawing.
set -eu
cd "$(dirname "$0")"
render() { rsvg-convert --width "$2" --height "$2" --output "$3" "$1"; }
render icons/velmora-16.svg 16 icons/velmora-16.png
render velmora.svg 32 icons/velmora-32.png
render velmora.svg 48 icons/velmora-48.png
render velmora.svg 256 icons/velmora-256.png
render glyphs/info.svg 32 glyphs/info.png
render glyphs/close.svg 32 glyphs/close.png
for picture in load save clear copy; do
  render menu/$picture.svg 16 menu/$picture.png
done
