# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# bash completion for parvonite (loaded by bash-completion): its options and the message file.

_parvonite() {
    local cur prev words cword
    _init_completion -s || return

    case $prev in
        --messages)
            _filedir
            return
            ;;
        -h | --help | --version)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--window --terminal --messages -h --help --version' -- "$cur"))
    fi
} && complete -F _parvonite parvonite
