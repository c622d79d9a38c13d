# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# fish completion for parvonite: its options and the message file.

complete -c parvonite -f
complete -c parvonite -l window -d 'Show the form in a window'
complete -c parvonite -l terminal -d 'Show the form in the terminal'
complete -c parvonite -l messages -r -F -d 'Read the message line from a file'
complete -c parvonite -s h -l help -d 'Show a summary of the usage'
complete -c parvonite -l version -d 'Show the version'
