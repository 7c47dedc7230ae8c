# An emulated machine for 32-bit Wine, where this machine's kernel runs no 32-bit program. It boots Debian's kernel
# into the host's files (scripts/guest/init) and there runs scripts/wine-run once more.
# Sourced after common.sh, daemon.sh and wine.sh.
# shellcheck shell=bash

GUEST=$BUILD/wine/guest
# In the order of loading.
GUEST_MODULES=(virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci netfs fscache 9pnet 9pnet_virtio 9p)
GUEST_IMAGE=$CACHE/guest-1 # count up when what goes into it changes

kernel_runs_32_bits() { /lib/ld-linux.so.2 --version &>/dev/null; }

# Unpacks the kernel, its modules and busybox into the new directory $1. Nothing is installed.
guest_make_image() (
    mkdir -p "$1"/{apt/lists/partial,root/modules} && cd "$1/apt" || exit
    local apt=(-qq -o "Dir::State::lists=$PWD/lists" -o "Dir::Cache=$PWD" -o APT::Sandbox::User=root) kernel i
    apt-get "${apt[@]}" update || true # one source that is out of reach is no reason to stop
    kernel=$(apt-cache "${apt[@]}" -q=0 depends linux-image-amd64 | grep -om1 'linux-image-[0-9].*') &&
        apt-get "${apt[@]}" download "$kernel" busybox-static &&
        dpkg-deb --extract linux-image-*.deb . && dpkg-deb --extract busybox-static_*.deb . &&
        cp boot/vmlinuz-* ../kernel && cp bin/busybox ../root/ || exit
    for i in "${!GUEST_MODULES[@]}"; do
        cp "$(find . -name "${GUEST_MODULES[i]}.ko")" "../root/modules/$((10 + i)).ko" || exit
    done
    rm -rf "$PWD"
)

guest_ensure_image() { make_once "$GUEST_IMAGE" "Fetching a kernel for 32-bit programs" guest_make_image; }

guest_boot() {
    guest_ensure_image
    gcc -O2 -shared -fPIC -o "$GUEST/whole-reads.so" "$ROOT/scripts/guest/whole-reads.c"
    rm -rf "$GUEST/root"
    cp -r "$GUEST_IMAGE/root" "$GUEST/root"
    install "$ROOT/scripts/guest/init" "$GUEST/root/init"
    echo "ROOT=${ROOT@Q} CACHE=${CACHE@Q} GUEST=${GUEST@Q}" >"$GUEST/root/settings"
    (cd "$GUEST/root" && find . | cpio --quiet --create --format=newc >../initramfs)

    local share=local,path=/,security_model=none,multidevs=remap
    daemon_start "$GUEST" qemu-system-x86_64 -accel tcg,thread=multi -cpu Nehalem -smp 4 -m 3G \
        -nodefaults -nic none -display none -serial stdio -no-reboot \
        -kernel "$GUEST_IMAGE/kernel" -initrd initramfs \
        -append "console=ttyS0 quiet panic=-1 mitigations=off nokaslr norandmaps no_timer_check tsc=reliable" \
        -virtfs "$share,mount_tag=host" -virtfs "$share,mount_tag=cached"
}

# guest_job PROGRAM [ARG...]: has the guest run the program, passes its output on, and returns its exit code.
guest_job() (
    local job name
    job=$(mktemp -d "$GUEST/jobs/XXXXXX")
    # However this process ends, the job goes with it.
    exec 7>"$job/caller"
    flock 7
    detach flock "$job/caller" rm -rf "$job" "$job.ready"

    touch "$job"/{stdout,stderr}
    exec 5<"$job/stdout" 6<"$job/stderr"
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

    until [[ -s $job/status ]]; do
        daemon_is_alive "$GUEST" || die "the emulated machine has stopped: see $GUEST/log"
        cat <&5 && cat <&6 >&2
        sleep 0.2
    done
    cat <&5 && cat <&6 >&2
    exit "$(<"$job/status")"
)

# guest_run PROGRAM [ARG...]
guest_run() {
    daemon_use "$GUEST"
    mkdir -p "$GUEST/jobs"
    {
        flock 9
        daemon_is_alive "$GUEST" || guest_boot
    } 9>"$GUEST/start.lock"

    # A lock taken in one guest is not seen in another, so the template is guarded from out here.
    [[ -d $(wine_template) ]] || { flock 9 && guest_job cmd /c exit; } 9>"$CACHE/guest-template.lock"
    guest_job "$@"
}
