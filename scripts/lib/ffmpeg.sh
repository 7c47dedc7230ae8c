# Cross-builds x264 and FFmpeg's libraries from Debian's source packages, for the codec stand-ins.
# Sourced after common.sh. The result is cached under a digest of this recipe.
# shellcheck shell=bash

FFMPEG_PREFIX=$CACHE/ffmpeg-$(sha256sum <"${BASH_SOURCE[0]}" | cut -c1-12)

# No protocol is built in, so no demultiplexer can open anything but the stream that it is handed.
FFMPEG_PARTS=(
    "--enable-demuxer=aiff,amr,asf,au,avi,dv,mov,mp3,mpegps,mpegts,mpegvideo,wav,aac,ac3,h264,m4v,flac,flv,matroska,ogg,rm"
    "--enable-decoder=mpeg1video,mpeg2video,mpeg4,msmpeg4v1,msmpeg4v2,msmpeg4v3,h263,h264,mjpeg,wmv1,wmv2,wmv3,vc1"
    "--enable-decoder=rawvideo,dvvideo,msvideo1,msrle,cinepak,huffyuv"
    "--enable-decoder=mp1float,mp2float,mp3float,aac,ac3,amrnb,amrwb,wmav1,wmav2,wmapro,wmavoice,wmalossless,alac,gsm_ms"
    "--enable-decoder=pcm_*,adpcm_ms,adpcm_ima_wav,adpcm_ima_qt"
    "--enable-parser=mpegvideo,mpeg4video,h263,h264,mjpeg,vc1,mpegaudio,aac,ac3,amr,flac"
    "--enable-encoder=libx264,mpeg4,aac"
    "--enable-muxer=mp4"
    "--enable-bsf=extract_extradata"
)

# Unpacks the upstream sources into $1, through a private deb-src list made from the machine's own sources.
fetch_codec_sources() (
    mkdir -p "$1"/{sources,lists/partial,cache} && cd "$1" || exit
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.{list,sources}; do
        [[ -f $list ]] || continue
        sed -E '/^deb-src/d; s/^deb /deb-src /; s/^Types:.*/Types: deb-src/' "$list" >"sources/${list##*/}"
    done
    local apt=(apt-get -qq -o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$1/sources"
        -o "Dir::State::lists=$1/lists" -o "Dir::Cache=$1/cache" -o APT::Sandbox::User=root)
    "${apt[@]}" update || true # a source of binaries only is no reason to stop
    "${apt[@]}" source --download-only ffmpeg x264 &&
        dpkg-source --no-check -x ffmpeg_*.dsc ffmpeg &&
        dpkg-source --no-check -x x264_*.dsc x264
)

# Builds both libraries from the sources in $1 for width $2 (x86, x64) and processor $3 (i686, x86_64).
build_codec_width() (
    local prefix=$FFMPEG_PREFIX/$2 host=$3-w64-mingw32

    mkdir -p "$1/$2"/{x264,ffmpeg} && cd "$1/$2/x264" &&
        CC=$host-gcc-posix "$1/x264/configure" --prefix="$prefix" --host="$host" --cross-prefix="$host-" \
            --enable-static --disable-cli --disable-opencl --bit-depth=8 --chroma-format=420 &&
        make -j"$(nproc)" install-lib-static &&
        cd ../ffmpeg &&
        PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig "$1/ffmpeg/configure" --prefix="$prefix" --target-os=mingw32 \
            --arch="$3" --cross-prefix="$host-" --cc="$host-gcc-posix" --pkg-config=pkg-config \
            --disable-everything --disable-autodetect --disable-network --disable-programs --disable-doc \
            --disable-debug --disable-avdevice --disable-avfilter --disable-postproc \
            --enable-w32threads --enable-gpl --enable-libx264 "${FFMPEG_PARTS[@]}" &&
        make -j"$(nproc)" install
)

build_ffmpeg() {
    [[ -e $FFMPEG_PREFIX/complete ]] && return
    mkdir -p "$CACHE"
    (
        flock 9
        [[ -e $FFMPEG_PREFIX/complete ]] && exit
        say "Building FFmpeg and x264 for Windows (once; a few minutes)..."
        local work log=$CACHE/ffmpeg.log failed=
        work=$(mktemp -d)
        trap 'rm -rf "$work"' EXIT
        fetch_codec_sources "$work" >"$log" 2>&1 || die "could not fetch the sources of FFmpeg and x264: see $log"
        build_codec_width "$work" x86 i686 >>"$log" 2>&1 &
        build_codec_width "$work" x64 x86_64 >>"$log" 2>&1 || failed=1
        wait $! || failed=1
        [[ -z $failed ]] || die "could not build FFmpeg and x264: see $log"
        touch "$FFMPEG_PREFIX/complete"
    ) 9>"$CACHE/ffmpeg.lock"
}
