#!/bin/sh
# Renders the pictures of this folder from the default launcher script:
#   docs/screens/render.sh [path/to/zolva-script]   (a Linux build; render needs the cairo canvas)
set -e
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../../build/linux/bin/zolva-script}
desk=2B3440   # the desktop behind see-through frames
"$tool" render --frame 0 --hover 800,240 --backdrop $desk --out "$here/launcher-frame.png"
"$tool" render --frame 2 --backdrop $desk --out "$here/boss-key-frame.png"
"$tool" render --frame 4 --backdrop $desk --out "$here/plugin-prompt-frame.png"
"$tool" render --frame 5 --backdrop $desk --out "$here/plugin-setup-frame.png"
"$tool" render --frame 6 --backdrop $desk --out "$here/copy-progress-frame.png"
"$tool" render --main-window 1350x850 --hover 1215,37 --out "$here/main-title-1350.png"
"$tool" render --main-window 1350x850 --maximized --out "$here/main-title-1350-maximized.png"
"$tool" render --main-window 1000x700 --out "$here/main-title-1000.png"
"$tool" render --main-window 1000x700 --maximized --out "$here/main-title-1000-maximized.png"
