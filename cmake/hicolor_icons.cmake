# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# The program's icon at the hicolor theme's sizes, drawn from packaging/parvonite.svg at build
# time: installed for the desktop (cmake/packaging.cmake) and built into the window as its own
# icon (console/sdl), so that both show the same pictures.
#   PARVONITE_ICON_SIZES  16 24 ... 512
#   PARVONITE_ICON_PNGS   build/icons/hicolor/NxN/apps/parvonite.png, in the same order
#   parvonite_icons       the target that draws them

set(PARVONITE_ICON_SVG "${PROJECT_SOURCE_DIR}/packaging/parvonite.svg")
set(PARVONITE_ICON_SIZES 16 24 32 48 64 128 256 512)
set(PARVONITE_ICON_PNGS)
foreach(size IN LISTS PARVONITE_ICON_SIZES)
    set(png "${PROJECT_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/parvonite.png")
    parvonite_png_icon("${PARVONITE_ICON_SVG}" ${size} "${png}")
    list(APPEND PARVONITE_ICON_PNGS "${png}")
endforeach()
add_custom_target(parvonite_icons ALL DEPENDS ${PARVONITE_ICON_PNGS})
