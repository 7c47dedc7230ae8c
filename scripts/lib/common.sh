# Paths and small helpers that every script shares. Sourced, never run.
# shellcheck shell=bash disable=SC2034

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
BUILD=$ROOT/build
# What is slow to make and the same for every checkout lives outside it.
CACHE=${QTRANSCODER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qtranscoder}
JOBS=${QTRANSCODER_JOBS:-$(nproc)}

say() { printf '%s\n' "$*" >&2; }

die() {
    say "${0##*/}: $*"
    exit 2
}

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}
