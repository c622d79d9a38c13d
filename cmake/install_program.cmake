# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs a program into bin/ as part of a component (a Debian package). An installation that
# strips (cmake --install --strip, cpack) also drops the sections that strip keeps but nothing
# reads: .comment (the compilers' names) and .note.

function(parvonite_install_program target component)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT ${component})
    parvonite_drop_unneeded_sections(${target} "${CMAKE_INSTALL_BINDIR}" ${component})
endfunction()

# The same for a shared library or module that an install(TARGETS) rule puts into destination.
function(parvonite_drop_unneeded_sections target destination component)
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(
                COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                        \"${installed}\"
                RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR \"objcopy could not drop the unneeded sections of ${installed}\")
            endif()
        endif()" COMPONENT ${component})
endfunction()
