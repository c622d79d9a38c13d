# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# PNG pictures of the scalable icon, made at build time, so that every size comes from the one
# drawing: the desktop's hicolor sizes, the window's own icon and the web app's icons.

find_program(PARVONITE_RSVG_CONVERT rsvg-convert)
if(NOT PARVONITE_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert not found: install the librsvg2-bin package")
endif()

# Adds the rule that writes OUTPUT, SIZE x SIZE pixels, from SVG. Extra arguments go to
# rsvg-convert as they stand (a background colour, a page with a margin).
function(parvonite_png_icon svg size output)
    get_filename_component(dir "${output}" DIRECTORY)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
        COMMAND "${PARVONITE_RSVG_CONVERT}" --width ${size} --height ${size} ${ARGN}
                --output "${output}" "${svg}"
        DEPENDS "${svg}"
        COMMENT "Drawing ${size} px icon ${output}"
        VERBATIM)
endfunction()
