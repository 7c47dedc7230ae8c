# Paths and small helpers that every script shares. Sourced, never run.
# shellcheck shell=bash disable=SC2034

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
BUILD=$ROOT/build
# What is slow to make and the same for every checkout lives outside it.
CACHE=$(realpath -m "${QTRANSCODER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qtranscoder}")
JOBS=${QTRANSCODER_JOBS:-$(nproc)}

say() { printf '%s\n' "$*" >&2; }

die() {
    say "${0##*/}: $*"
    exit 2
}

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

digest_of() { cat "$@" | sha256sum | cut -c1-12; }

# make_once DIRECTORY MESSAGE COMMAND: unless the directory exists, has the command fill a new one, which then takes
# its name. Whoever comes meanwhile waits.
make_once() {
    [[ -d $1 ]] && return
    mkdir -p "${1%/*}"
    {
        flock 4
        [[ -d $1 ]] && return
        say "$2 (once)..."
        rm -rf "$1.new"
        "$3" "$1.new" >&2 4>&- || die "$2 failed"
        mv "$1.new" "$1"
    } 4>"$1.lock"
}
