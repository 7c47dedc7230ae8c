# The work that scripts/bench measures: the inputs, each job and its twin for ffmpeg, and the limits.
# shellcheck shell=bash

MPEG4_QVGA_30_768_AVC=4 AAC_128=13 JPG=15
FITTED_SIZE=320x180

# make_input NAME ARG...: sets INPUT to a file that ffmpeg makes on first use.
make_input() {
    INPUT=$WORK/$1
    [[ -e $INPUT ]] && return
    say "Making $1 (once)..."
    "${FFMPEG[@]}" "${@:2}" "$WORK/new-$1"
    mv "$WORK/new-$1" "$INPUT"
}

# A chord over noise that differs between the channels.
sound() {
    echo "aevalsrc=0.2*sin(2765*t)+0.1*random(0)|0.2*sin(3482*t)+0.1*random(0)*random(0):s=44100:d=$1"
}

make_video() {
    make_input "720p-$VIDEO_SECONDS.mp4" -f lavfi -i "testsrc2=s=1280x720:r=30:d=$VIDEO_SECONDS,noise=c0s=8:c0f=t" \
        -f lavfi -i "$(sound "$VIDEO_SECONDS")" -c:v libx264 -preset veryfast -b:v 4M -c:a aac -b:a 128k
}

run_video() {
    sample_job video "$INPUT" "$WORK/$VENDOR.mp4" $MPEG4_QVGA_30_768_AVC
    sample_ffmpeg video-ffmpeg -i "$INPUT" -s $FITTED_SIZE -r 30 -c:v libx264 -preset veryfast -profile:v baseline \
        -b:v 768k -c:a aac -b:a 96k "$WORK/ffmpeg.mp4"
}

run_audio() {
    sample_job audio "$INPUT" "$WORK/$VENDOR.m4a" $AAC_128
    sample_ffmpeg audio-ffmpeg -i "$INPUT" -c:a aac -b:a 128k "$WORK/ffmpeg.m4a"
}

run_image() {
    sample_job image "$INPUT" "$WORK/$VENDOR.jpg" $JPG image=640,480
    sample_ffmpeg image-ffmpeg -i "$INPUT" -s 640x480 -q:v 4 "$WORK/ffmpeg.jpg"
}

bench_video() {
    make_video
    fill video run_video
    print_row "720p video to H.264, s" "$(seconds_of video)" "$(seconds_of video-ffmpeg)" ratio 1.25
    print_row "  PSNR, dB" "$(psnr "$WORK/$VENDOR.mp4" "$INPUT" $FITTED_SIZE)" \
        "$(psnr "$WORK/ffmpeg.mp4" "$INPUT" $FITTED_SIZE)" difference -0.5
    print_row "  bit rate, kbit/s" "$(video_kbits "$WORK/$VENDOR.mp4")" "$(video_kbits "$WORK/ffmpeg.mp4")" ratio
}

bench_audio() {
    local seconds=$((VIDEO_SECONDS * 5))
    make_input "sound-$seconds.mp3" -f lavfi -i "$(sound $seconds)" -b:a 192k
    fill audio run_audio
    print_row "MP3 to AAC, s" "$(seconds_of audio)" "$(seconds_of audio-ffmpeg)" ratio 1.25
}

bench_image() {
    make_input 12-megapixels.jpg -f lavfi -i testsrc2=s=4000x3000,noise=c0s=8 -frames:v 1 -q:v 3
    fill image run_image
    print_row "12-megapixel JPEG to 640x480, s" "$(seconds_of image)" "$(seconds_of image-ffmpeg)" ratio 2
}

bench_memory() {
    make_video
    fill video run_video
    print_row "peak memory of the video job, MiB" "$(memory_of video)" "$(memory_of video-ffmpeg)" ratio 2

    make_input "720p-5x$VIDEO_SECONDS.mp4" -stream_loop 4 -i "$INPUT" -c copy
    fill long sample_job long "$INPUT" "$WORK/long.mp4" $MPEG4_QVGA_30_768_AVC
    print_row "  five times as long, against ours" "$(memory_of long)" "$(memory_of video)" ratio 1.15
}
