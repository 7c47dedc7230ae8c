# Takes and prints the measurements of scripts/bench. Reads WORK, VENDOR and REPEATS.
# A series is a file with one line for each run: seconds, then peak resident memory in MiB.
# shellcheck shell=bash

FFMPEG=(ffmpeg -nostdin -y -v error)

series_file() { echo "$WORK/$VENDOR-$1.samples"; }

# sample_job SERIES IN OUT FORMAT [OPTION...]: the time is that of the Transcode call, the memory the whole host's.
sample_job() {
    local result wine=("$ROOT/scripts/wine-run" --vendor "$VENDOR")
    "${wine[@]}" cmd /c exit # Wine's own start is no part of the job
    command time -o "$WORK/usage" -f %M "${wine[@]}" "$BUILD/x64/driver.exe" \
        job "$(windows_path "$2")" "$(windows_path "$3")" "${@:4}" >"$WORK/driver.log"
    result=$(tail -n 1 "$WORK/driver.log")
    [[ $result == *name=Completed* ]] || die "the job on $2 did not complete: $result"
    awk -v ms="${result##*wall_ms=}" '{ print ms / 1000, $1 / 1024 }' "$WORK/usage" >>"$(series_file "$1")"
}

# sample_ffmpeg SERIES ARG...
sample_ffmpeg() {
    command time -o "$WORK/usage" -f '%e %M' "${FFMPEG[@]}" "${@:2}" >/dev/null
    awk '{ print $1, $2 / 1024 }' "$WORK/usage" >>"$(series_file "$1")"
}

# fill SERIES COMMAND...: repeats the command until the series is complete.
fill() {
    local file
    file=$(series_file "$1")
    touch "$file"
    while (($(wc -l <"$file") < REPEATS)); do "${@:2}"; done
}

median() {
    cut -d ' ' -f "$2" "$(series_file "$1")" | sort -g |
        awk '{ value[NR] = $1 } END { print (value[int((NR + 1) / 2)] + value[int(NR / 2) + 1]) / 2 }'
}
seconds_of() { median "$1" 1; }
memory_of() { median "$1" 2; }

# psnr VIDEO SOURCE SIZE: against the source, scaled by a finer filter than either side uses.
psnr() {
    ffmpeg -nostdin -i "$1" -i "$2" -an -lavfi "[1:v]scale=s=$3:flags=lanczos[source];[0:v][source]psnr" -f null - 2>&1 |
        sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p'
}

video_kbits() {
    ffprobe -v error -select_streams v -show_entries stream=bit_rate -of csv=p=0 "$1" | awk '{ print $1 / 1000 }'
}

print_heading() {
    local VENDOR=native
    fill start sample_ffmpeg start -version
    echo "Medians of $REPEATS on $(nproc) processors, load $(cut -d ' ' -f 1 /proc/loadavg)." \
        "ffmpeg's times include the $(seconds_of start) s that it takes to start."
    printf '%-8s %-34s %9s %9s %9s  %s\n' vendor measure ours reference result limit
}

# print_row MEASURE OURS REFERENCE ratio|difference [LIMIT]: a ratio's limit is its most, a difference's its least.
print_row() {
    awk -v vendor="$VENDOR" -v measure="$1" -v ours="$2" -v reference="$3" -v kind="$4" -v limit="${5-}" 'BEGIN {
        ratio = kind == "ratio"
        value = ratio ? ours / reference : ours - reference
        verdict = limit == "" ? "" : limit ((ratio ? value <= limit : value >= limit) ? " met" : " MISSED")
        result = sprintf(ratio ? "%.2f x" : "%+.2f", value)
        printf "%-8s %-34s %9.2f %9.2f %9s  %s\n", vendor, measure, ours, reference, result, verdict
    }'
}
