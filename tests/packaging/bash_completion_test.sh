#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ESN Parvonite authors
# SPDX-License-Identifier: GPL-2.0-or-later
# Loads bash-completion and the programs' completions as an interactive bash has them, and checks
# what a Tab offers after each command line.
#   bash_completion_test.sh /usr/share/bash-completion/bash_completion packaging/completions
set -uo pipefail
export LC_ALL=C
bash_completion=$1
completions=$2

# bash-completion expects an interactive shell's settings.
set +o posix
shopt -s extglob progcomp
source "$bash_completion" || exit 1
source "$completions/esnconv.bash" || exit 1
source "$completions/parvonite.bash" || exit 1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch inventory.txt install.log messages.txt

failures=0
# offers 'WORD WORD...' expected: the candidates for the last word, sorted. The words are as bash
# splits the line (an '=' is a word of its own, as COMP_WORDBREAKS has it).
offers() {
    local expected=$1
    shift
    local line="$*"
    local spec function
    spec=$(complete -p "$1" 2>/dev/null) || {
        echo "FAIL: no completion for $1"
        failures=$((failures + 1))
        return
    }
    function=${spec##*-F }
    function=${function%% *}
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    [[ ${COMP_WORDS[COMP_CWORD]} == "" ]] && COMP_LINE+=" "
    COMP_LINE=${COMP_LINE// = /=}
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '${COMP_LINE}<Tab>' offers '$got', not '$expected'"
        failures=$((failures + 1))
    fi
}

formats="csv json jsonl text tsv"
offers "--format" esnconv --f
offers "$formats" esnconv --format ""
offers "$formats" esnconv -f ""
offers "json jsonl" esnconv --format j
offers "csv" esnconv --format = c
offers "--no-header" esnconv --no
offers "--format --help --input --jobs --no-header --output --version -f -h -i -j -o" esnconv -j 4 -
offers "install.log inventory.txt" esnconv -i in
offers "inventory.txt" esnconv --output = inv
offers "install.log inventory.txt messages.txt" esnconv ""
offers "" esnconv --jobs ""
offers "--window" parvonite --w
offers "messages.txt" parvonite --messages mes
offers "--help --messages --terminal --version --window" parvonite --

if ((failures > 0)); then
    exit 1
fi
echo "bash completion: every command line offered what it should"
