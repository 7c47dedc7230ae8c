# The project's Wine prefixes. Sourced after common.sh and daemon.sh; reads BITS, VENDOR and WINDOWS.
# shellcheck shell=bash

WINE_DIR=/usr/lib/wine
WINE_SETTINGS=$ROOT/scripts/lib/wine-settings.reg

# Points Wine at prefix $1, and away from the user's own settings, display and sound card.
wine_select() {
    if ((BITS == 64)); then
        export WINEARCH=win64 WINELOADER=$WINE_DIR/wine64
        DLL_DIR=$BUILD/x64
    else
        export WINEARCH=win32 WINELOADER=$WINE_DIR/wine
        DLL_DIR=$BUILD/x86
    fi
    # Debian's Wine comes without the preloader that keeps free the addresses Wine needs. With the layout randomised,
    # now and then something lands where the data that Wine shares with every program belongs, and the program ends
    # at once with status 1 ("failed to map the shared user data"). With the layout fixed, that place is free every
    # time. The programs that Wine starts inherit this.
    WINE_LAUNCH=(setarch --addr-no-randomize "$WINELOADER")
    export WINESERVER=$WINE_DIR/wineserver64 WINEPREFIX=$1 HOME=$1/home LC_ALL=C.UTF-8 WINEDEBUG=${WINEDEBUG--all}
    # Programs find their server by a socket in this directory, so all callers must agree on it.
    export TMPDIR=$1/server
    mkdir -p "$TMPDIR"
    # Without the debugger a crash ends the program at once. The bus drivers would poll for joysticks all the time.
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe,winegstreamer,winebus.sys,wineusb.sys=;wmvcore=n,b"
    export WINETEMP='C:\windows\temp' WINETMP='C:\windows\temp'
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS "${!XDG_@}"
}

wine_quietly() { "${WINE_LAUNCH[@]}" "$@" </dev/null &>/dev/null 8>&- 9>&-; }

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Where the pristine prefix of this width is kept. It depends on Wine's version and on our settings.
wine_template() {
    echo "$CACHE/wine$BITS-$(digest_of "$WINE_DIR/wineserver64" "$WINE_SETTINGS")"
}

# Makes a pristine prefix in the new directory $1.
wine_make_template() (
    wine_select "$1"
    mkdir -p "$HOME"
    echo 'pcm.!default { type null }' >"$HOME/.asoundrc"
    wine_quietly wineboot --init && wine_quietly regedit /S "$(windows_path "$WINE_SETTINGS")" || exit
    "$WINESERVER" --kill && "$WINESERVER" --wait
    # An update would silently restore the classes that the stand-ins replace.
    echo disable >"$WINEPREFIX/.update-timestamp"
    rm -rf "$TMPDIR"
)

# Fills the selected prefix from the template. Drive C: is 700 MB that nobody changes, so it is made of links.
wine_make_prefix() {
    local template
    template=$(wine_template)
    [[ $(readlink "$WINEPREFIX/template") == "$template" && -d $template ]] && return
    make_once "$template" "Setting up Wine for $BITS bits" wine_make_template
    rm -rf "${WINEPREFIX:?}"/{drive_c,dosdevices,home,registered,template}
    cp -a "$template"/{*.reg,.update-timestamp,dosdevices,home} "$WINEPREFIX"
    cp -a --symbolic-link "$template/drive_c" "$WINEPREFIX"
    ln -s "$template" "$WINEPREFIX/template"
}

wine_start_server() {
    # The first to look for the socket chooses its name; let that be no race.
    "$WINESERVER" --kill=0 || true
    daemon_start "$WINEPREFIX" env "LD_PRELOAD=${WINE_SERVER_PRELOAD-}" "$WINESERVER" --foreground --persistent
    wait_for 60 "$WINESERVER" --kill=0 || die "Wine's server did not start: see $WINEPREFIX/log"
    # Wine's services and its desktop inherit the pipes of whichever program needs them first. Let that be one that
    # has none, and that stays, so that the desktop does too.
    detach "${WINE_LAUNCH[@]}" notepad
    wine_quietly wineboot || die "Wine did not start in $WINEPREFIX"
}

wine_register_dll() {
    [[ ! -f $DLL_DIR/$1 ]] || wine_quietly regsvr32 /s "${@:2}" "$(windows_path "$DLL_DIR/$1")" ||
        die "could not register $DLL_DIR/$1"
}

# Brings the selected prefix up to date with the options and with the DLLs that are built.
wine_register() {
    local state stamp=$WINEPREFIX/registered
    state="$VENDOR $WINDOWS $(stat -c '%n %s %y' "$DLL_DIR"/{QComponents,QTranscoder,QWine,QCodecs,wmvcore}.dll 2>/dev/null || true)"
    [[ -f $stamp && $(<"$stamp") == "${state% }" ]] && return

    wine_quietly reg add 'HKCU\Software\Wine' /v Version /d "win$WINDOWS" /f || die "could not set the Windows version"
    local wmvcore=$DLL_DIR/wmvcore.dll
    [[ -f $wmvcore ]] || wmvcore=$WINEPREFIX/template/drive_c/windows/system32/wmvcore.dll
    ln -sf "$wmvcore" "$WINEPREFIX/drive_c/windows/system32/wmvcore.dll"
    wine_register_dll QComponents.dll
    wine_register_dll QTranscoder.dll
    wine_register_dll QWine.dll
    wine_register_dll QCodecs.dll /n "/i:$VENDOR,wine"
    echo "${state% }" >"$stamp"
}

# wine_exec PREFIX PROGRAM [ARG...]: becomes the program.
wine_exec() {
    wine_select "$1"
    shift
    daemon_use "$WINEPREFIX"
    {
        flock 9
        [[ -d $WINEPREFIX/template || ! -L $WINEPREFIX/template ]] || daemon_stop "$WINEPREFIX" # the cache was cleared
        if ! daemon_is_alive "$WINEPREFIX"; then
            wine_make_prefix
            wine_start_server
        fi
        wine_register
    } 9>"$WINEPREFIX/start.lock"

    if [[ -n ${WINE_RUN_TEMP-} ]]; then
        WINETEMP=$(windows_path "$(realpath "$WINE_RUN_TEMP")")
        WINETMP=$WINETEMP
    fi
    exec "${WINE_LAUNCH[@]}" "$@"
}
