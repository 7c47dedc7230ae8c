# Background servers (Wine's, the emulated guest) that start on demand and go away when nobody has used them for a
# while. Each has a directory, in which these files are locked:
#   start.lock  by the one caller that is starting or changing the server
#   use.lock    shared by all callers; its time stamp tells when the server was last seen in use
#   alive.lock  by the server itself
# Sourced after common.sh.
# shellcheck shell=bash

DAEMON_IDLE_SECONDS=120

# Keeps the server of directory $1 from going away until this process ends.
daemon_use() {
    mkdir -p "$1"
    exec 8>"$1/use.lock"
    flock --shared 8
}

daemon_is_alive() { ! flock --nonblock --shared "$1/alive.lock" true; }

# Runs a command in the background, cut off from the caller's terminal and from all its pipes and locks.
detach() {
    (
        local fd
        for fd in /proc/"$BASHPID"/fd/*; do
            fd=${fd##*/}
            ((fd < 3)) || exec {fd}>&-
        done
        exec setsid --fork "$@"
    ) </dev/null &>/dev/null
}

# daemon_start DIRECTORY COMMAND...: returns once the command counts as alive. It must end on SIGINT.
daemon_start() {
    rm -f "$1/pid"
    detach bash -c "$(declare -f daemon_supervise); daemon_supervise \"\$@\"" daemon "$DAEMON_IDLE_SECONDS" "$@"
    wait_for 60 test -s "$1/pid" || die "could not start $2"
}

daemon_supervise() {
    local idle_limit=$1 directory=$2 idle pid
    shift 2
    cd "$directory" || exit
    exec 7>alive.lock 8>>use.lock
    flock 7
    # The log goes on from the last server's, which may tell why that one ended.
    echo "$(date '+%F %T') started" >>log
    env --default-signal=INT "$@" &>>log 8>&- &
    pid=$!
    exec 7>&-
    echo "$pid" >pid

    while sleep 5 && [[ -e use.lock ]] && kill -0 "$pid"; do
        if flock --nonblock 8; then
            idle=$((EPOCHSECONDS - $(stat -c %Y use.lock)))
            ((idle < idle_limit)) || break # with the lock, so that a new caller waits for the end
            flock --unlock 8
        else
            touch --no-create use.lock
        fi
    done
    kill -INT "$pid"
    wait "$pid"
    echo "$(date '+%F %T') ended with status $?" >>log
}

daemon_stop() {
    daemon_is_alive "$1" || return 0
    kill -INT "$(<"$1/pid")"
    flock --timeout 60 --shared "$1/alive.lock" true
}

# wait_for SECONDS COMMAND...: repeats the command until it succeeds.
wait_for() {
    local deadline=$((SECONDS + $1))
    until "${@:2}"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}
