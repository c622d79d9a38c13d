# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# bash completion for esnconv (loaded by bash-completion): options, the output formats, files.

_esnconv() {
    local cur prev words cword
    _init_completion -s || return # -s: --format=VALUE as --format VALUE

    case $prev in
        -f | --format)
            COMPREPLY=($(compgen -W 'text csv json jsonl tsv' -- "$cur"))
            return
            ;;
        -j | --jobs)
            return # a number of threads
            ;;
        -o | --output | -i | --input)
            _filedir
            return
            ;;
        -h | --help | --version)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --format -j --jobs -o --output -i --input --no-header
            -h --help --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    # Identifiers are typed; a list of them may be a file.
    _filedir
} && complete -F _esnconv esnconv
