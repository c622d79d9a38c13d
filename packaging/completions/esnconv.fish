# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# fish completion for esnconv: options, the output formats, files.

complete -c esnconv -s f -l format -x -a 'text csv json jsonl tsv' -d 'Output format'
complete -c esnconv -s j -l jobs -x -d 'Threads that convert standard input'
complete -c esnconv -s o -l output -r -F -d 'Write the records to a file'
complete -c esnconv -s i -l input -r -F -d 'Read identifiers from a file'
complete -c esnconv -l no-header -d 'Leave out the header row'
complete -c esnconv -s h -l help -d 'Show a summary of the usage'
complete -c esnconv -l version -d 'Show the version'
