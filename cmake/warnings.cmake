# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Warnings for every target of the project; included by the top level and by esn/ when built alone.
add_compile_options(-Wall -Wextra -Wpedantic)
if(PARVONITE_WERROR)
    add_compile_options(-Werror)
endif()
