# The Debian packages that building and testing need. Sourced after common.sh.
# shellcheck shell=bash

PACKAGES=(
    ca-certificates ccache cmake cpio dpkg-dev g++ make nasm ninja-build pkg-config xz-utils
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools libwine-dev googletest
    wine64 wine32:i386 qemu-system-x86 squashfs-tools
    ffmpeg sox libsox-fmt-base time
    clang-format shellcheck
    clang-tidy-16 # the default, 14, cannot parse the ranges of GCC 12
)

install_packages() {
    local installed
    installed=$(dpkg-query -W -f '${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null | grep -cx installed || true)
    ((installed < ${#PACKAGES[@]})) || return 0

    say "Installing Debian packages..."
    as_root dpkg --add-architecture i386
    as_root apt-get update -qq >&2 || say "Some package lists could not be updated; going on with the others."
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >&2
}
