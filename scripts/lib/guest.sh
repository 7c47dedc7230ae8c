# An emulated machine for 32-bit Wine, where this machine's kernel runs no 32-bit program. It boots Debian's kernel,
# shares the host's files (scripts/guest/init) and there runs scripts/wine-run once more (scripts/guest/agent).
# Sourced after common.sh, daemon.sh and wine.sh.
# shellcheck shell=bash

GUEST=$BUILD/wine/guest
# In the order of loading.
GUEST_MODULES=(virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci virtio_blk squashfs
    netfs fscache 9pnet 9pnet_virtio 9p)

kernel_runs_32_bits() { /lib/ld-linux.so.2 --version &>/dev/null; }

# Unpacks Debian's kernel, its modules and busybox into directory $1. Nothing is installed.
guest_fetch_kernel() (
    mkdir -p "$1"/{apt/lists/partial,root/modules} && cd "$1/apt" || exit
    local apt=(-qq -o "Dir::State::lists=$PWD/lists" -o "Dir::Cache=$PWD" -o APT::Sandbox::User=root) kernel i
    apt-get "${apt[@]}" update || true # one source that is out of reach is no reason to stop
    kernel=$(apt-cache "${apt[@]}" depends linux-image-amd64 -q=1 | grep -om1 'linux-image-[0-9].*') &&
        apt-get "${apt[@]}" download "$kernel" busybox-static &&
        dpkg-deb --extract linux-image-*.deb . && dpkg-deb --extract busybox-static_*.deb . &&
        cp boot/vmlinuz-* ../kernel && cp bin/busybox ../root/ || exit
    for i in "${!GUEST_MODULES[@]}"; do
        cp "$(find . -name "${GUEST_MODULES[i]}.ko")" "../root/modules/$((10 + i)).ko" || exit
    done
    rm -rf "$PWD"
)

# Copies this machine's Wine, and the tools that the scripts call, into a disk image in directory $1. Read through the
# share instead, they would cost each new process thousands of round trips. Fonts are left out: they too are slow.
guest_make_disk() (
    mkdir -p "$1"/usr/{bin,etc,lib/x86_64-linux-gnu,lib64,local,src} && cd "$1" || exit
    { dpkg -L bash coreutils tar util-linux | grep -E '^(/usr)?/bin/' | xargs cp -Lt usr/bin; } &&
        { ldd usr/bin/* "$WINE_DIR/wineserver64" 2>/dev/null || true; } |
        { grep -o '/lib/x86_64\S*' | sort -u | xargs cp -Lt usr/lib/x86_64-linux-gnu; } &&
        cp -L /lib64/ld-linux-x86-64.so.2 usr/lib64 &&
        cp -rL /etc/{fonts,ld.so.cache,passwd} usr/etc &&
        cp -rP --parents /usr/lib/{i386-linux-gnu,ld-linux.so.2,locale/C.utf8,wine} /usr/share/{alsa,wine} . &&
        gcc -O2 -shared -fPIC -o usr/lib/whole-reads.so "$ROOT/scripts/guest/whole-reads.c" &&
        mksquashfs usr disk -quiet -no-progress -all-root -no-xattrs -no-duplicates -noI -noD -noF &&
        rm -rf usr
)

guest_make_image() { guest_fetch_kernel "$1" && guest_make_disk "$1"; }

# Sets GUEST_IMAGE to the directory of what the guest boots from.
guest_ensure_image() {
    GUEST_IMAGE=$CACHE/guest-$(digest_of "$ROOT"/scripts/{lib/guest.sh,guest/whole-reads.c} "$WINE_SETTINGS" "$WINE_DIR/wineserver64")
    make_once "$GUEST_IMAGE" "Making an emulated machine for 32-bit programs" guest_make_image
}

guest_boot() {
    guest_ensure_image
    rm -rf "$GUEST/root"
    cp -r "$GUEST_IMAGE/root" "$GUEST/root"
    install "$ROOT/scripts/guest/init" "$GUEST/root/init"
    echo "ROOT=${ROOT@Q} GUEST=${GUEST@Q} GUEST_IMAGE=${GUEST_IMAGE@Q}" >"$GUEST/root/settings"
    (cd "$GUEST/root" && find . | cpio --quiet --create --format=newc >../initramfs)

    daemon_start "$GUEST" qemu-system-x86_64 -accel tcg,thread=multi -cpu Nehalem -smp 4 -m 3G \
        -nodefaults -nic none -display none -serial stdio -no-reboot \
        -kernel "$GUEST_IMAGE/kernel" -initrd initramfs \
        -append "console=ttyS0 quiet panic=-1 mitigations=off nokaslr norandmaps no_timer_check tsc=reliable" \
        -drive "file=${GUEST_IMAGE//,/,,}/disk,format=raw,if=virtio,readonly=on" \
        -virtfs local,path=/,security_model=none,multidevs=remap,mount_tag=host
}

# Waits until job $1 is done or cancelled, or the guest has ended. It starts no process: many callers may be waiting.
guest_await() {
    local pid
    pid=$(<"$GUEST/pid")
    exec 3<> <(:)
    while [[ -d $1 && ! -s $1/status && -d /proc/$pid ]]; do read -r -t 0.2 -u 3 || true; done
}

# guest_job PROGRAM [ARG...]: has the guest run the program, passes its output on, and returns its exit code.
guest_job() {
    local job name
    job=$(mktemp -d "$GUEST/jobs/XXXXXX")
    # However this process ends, the job goes with it.
    exec 7>"$job/caller"
    flock 7
    detach flock "$job/caller" rm -rf "$job" "$job.ready"

    touch "$job"/{stdout,stderr}
    {
        echo "cd ${PWD@Q} || exit"
        # The rest of the environment is the caller's.
        for name in $(compgen -e); do
            [[ $name == @(PATH|TMPDIR|QTRANSCODER_CACHE|SHELLOPTS|BASH*|LD_*|LC_*|LANG*|_) ]] || echo "export $name=${!name@Q}"
        done
        echo "export WINE_RUN_PREFIX=/dev/wine${PREFIXES@Q}"
        echo "exec ${ROOT@Q}/scripts/wine-run --bits 32 --vendor $VENDOR --windows $WINDOWS ${*@Q}"
    } >"$job/command"
    touch "$job.ready"

    guest_await "$job" 7>&- 8>&- &
    local relay=(tail --bytes=+1 --follow --sleep-interval=0.2 "--pid=$!")
    "${relay[@]}" "$job/stderr" >&2 7>&- 8>&- &
    "${relay[@]}" "$job/stdout" 7>&- 8>&-
    wait
    [[ -s $job/status ]] || die "the emulated machine has stopped: see $GUEST/log"
    return "$(<"$job/status")"
}

# guest_run PROGRAM [ARG...]
guest_run() {
    daemon_use "$GUEST"
    mkdir -p "$GUEST/jobs"
    {
        flock 9
        daemon_is_alive "$GUEST" || guest_boot
    } 9>"$GUEST/start.lock"
    guest_job "$@"
}
