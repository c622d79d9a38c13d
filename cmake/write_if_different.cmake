# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# For the scripts that write the site's files on every build (cmake -P): a file is written only
# when its text changed, so that nothing that depends on it is made again for nothing.

# write_if_different(path text [written]): writes text to path unless path already holds exactly
# that; written, if named, is set in the caller's scope to whether it wrote.
function(write_if_different path text)
    set(wrote TRUE)
    if(EXISTS "${path}")
        file(READ "${path}" old)
        if(old STREQUAL text)
            set(wrote FALSE)
        endif()
    endif()
    if(wrote)
        file(WRITE "${path}" "${text}")
    endif()
    if(ARGC GREATER 2)
        set(${ARGV2} ${wrote} PARENT_SCOPE)
    endif()
endfunction()
