/*
 * Turns decoded pictures into MPEG-4 or H.264 at a constant frame rate. The setters check and
 * store the settings; Configure derives size, pixel aspect, rate and level from them and from the
 * source, and fills a codec context. The run made from that context then maps packet times to
 * output frame numbers. It holds one picture back until the next one, or Drain, tells how many
 * frames it has to fill.
 */
#include "standins/media/VideoEncoder.h"

#include "standins/media/Picture.h"

#include <x264.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxSide = 8190;
constexpr double kMinFramerate = 0.01;
constexpr double kMaxFramerate = 1000;
constexpr int64_t kMinBitrate = 1000;
constexpr int64_t kMaxBitrate = 240'000'000;
constexpr double kDefaultBitsPerPixel = 0.15;
constexpr double kMinDefaultBitrate = 64'000;
constexpr double kUnseenDistortion = 0.01;
constexpr int kKeyFrameInterval = 250;
// The widest fields that MPEG-4 has for these.
constexpr int kMaxAspectTerm = 255;
constexpr int kMaxRateTerm = 65535;

// Apart from the number, each member is an upper limit. A table must run from the lowest level to
// the highest, since ChooseLevel takes the first that fits.
struct SLevel {
    int nLevel;
    int nMacroblocks;
    int nMacroblocksPerSecond;
    int nKilobitsPerSecond;
    int nBufferKilobits;
};

constexpr SLevel kSimpleProfileLevels[] = {
    {1, 99, 1485, 64, 164},       {2, 396, 5940, 128, 655},     {3, 396, 11880, 384, 655},
    {4, 1200, 36000, 4000, 1311}, {5, 1620, 40500, 8000, 1835}, {6, 3600, 108000, 12000, 4063},
};

std::vector<SLevel> H264Levels()
{
    std::vector<SLevel> levels;
    // x264 ends its table with an entry whose level_idc is 0.
    for (const x264_level_t* p = x264_levels; p->level_idc != 0; ++p)
        levels.push_back({p->level_idc, p->frame_size, p->mbps, p->bitrate, p->cpb});
    return levels;
}

// The first level from the wanted one on that holds the stream, else the highest.
SLevel ChooseLevel(std::span<const SLevel> levels, int nWanted, const AVCodecContext& context)
{
    // Partly filled macroblocks count whole: 1920x1080 gives 120 * 68 = 8160.
    const int nMacroblocks = AV_CEIL_RSHIFT(context.width, 4) * AV_CEIL_RSHIFT(context.height, 4);
    const auto holds = [&](const SLevel& level) {
        return nMacroblocks <= level.nMacroblocks
               && nMacroblocks * av_q2d(context.framerate) <= level.nMacroblocksPerSecond
               && context.bit_rate <= level.nKilobitsPerSecond * int64_t{1000};
    };
    // A level that the table does not have, such as 0, starts the search at the lowest. With the
    // MPEG-4 table, 320x240 at 15 frames and 300 kbit/s has 300 macroblocks, too many for level 1;
    // level 2 allows only 128 kbit/s, so level 3 is chosen.
    const auto wanted = std::ranges::find(levels, nWanted, &SLevel::nLevel);
    // The search stops before the last entry, so a stream that fits nowhere gets that entry and
    // not the end iterator. The table must not be empty. The level is returned by value because
    // the H.264 table is a temporary.
    return *std::find_if(wanted == levels.end() ? levels.begin() : wanted, levels.end() - 1, holds);
}

const char* H264ProfileName(int nProfile)
{
    if (nProfile == FF_PROFILE_H264_HIGH)
        return "high";
    // Any profile other than high and main becomes baseline.
    return nProfile == FF_PROFILE_H264_MAIN ? "main" : "baseline";
}

AVRational Reduced(AVRational ratio, int nMaxTerm)
{
    // Terms above the limit are replaced by the nearest ratio that fits. A term that comes out as
    // 0 is raised to 1, so the ratio can be inverted and divided by.
    av_reduce(&ratio.num, &ratio.den, ratio.num, ratio.den, nMaxTerm);
    return {std::max(ratio.num, 1), std::max(ratio.den, 1)};
}

// Each output frame shows the picture that the source shows at its time: pictures are dropped before they cost any
// scaling, and repeated to fill holes.
class CVideoEncoderRun : public CEncoderRun {
public:
    // The base class takes over pContext first, so the members must read m_pContext: the parameter
    // is empty by then.
    CVideoEncoderRun(const SStreamFormat& input, CCodecContext pContext, PacketSink sink)
        : CEncoderRun(input, std::move(pContext), std::move(sink)),
          m_Scaler(m_pContext->width, m_pContext->height, m_pContext->pix_fmt),
          m_nSourceFrameTime(av_rescale_q(1, av_inv_q(input.GetFrameRate()), kTimeBase)),
          m_nFrameTime(av_rescale_q(1, m_pContext->time_base, kTimeBase))
    {
    }

    void Process(CPacket pPacket) override
    {
        // A packet without a time follows on from the end of the one before.
        const int64_t nTime = pPacket->pts != AV_NOPTS_VALUE ? pPacket->pts : m_nEnd;
        if (m_pPicture) {
            // The allowance keeps a time that was rounded up from missing its frame.
            const int64_t nAllowance = std::min(m_nSourceFrameTime, m_nFrameTime) / 2;
            // This gives frames to the held picture, not to the one arriving. From 50 to 25 frames
            // a second the allowance is 10 ms: the picture at 20 ms ends the first one at frame 1,
            // the one at 40 ms also yields frame 1, so the picture from 20 ms is never shown.
            ShowUntil(FrameAt(nTime - m_nPhase - nAllowance, AV_ROUND_UP));
        } else if (nTime > 0) {
            // The first picture is put on a frame, so that a steady source never wavers between two.
            m_nPhase = nTime - av_rescale_q(FrameAt(nTime, AV_ROUND_NEAR_INF), m_pContext->time_base, kTimeBase);
        }
        // A held picture that was given no frame is dropped here, before any scaling.
        m_pPicture = PictureOf(*pPacket, m_Input);
        m_nEnd = nTime + (pPacket->duration > 0 ? pPacket->duration : m_nSourceFrameTime);
    }

    void Drain() override
    {
        // The last picture is held for its own duration. The minimum of 1 gives even a very short
        // stream one frame.
        if (m_pPicture)
            ShowUntil(std::max<int64_t>(FrameAt(m_nEnd - m_nPhase, AV_ROUND_NEAR_INF), 1));
        // A null frame makes the encoder hand over what it still holds; this happens even if no
        // picture came.
        Encode(nullptr);
    }

private:
    int64_t FrameAt(int64_t nTime, AVRounding rounding) const
    {
        return av_rescale_q_rnd(nTime, kTimeBase, m_pContext->time_base, rounding);
    }

    // Fills the frames from m_nNextFrame up to, but without, nEndFrame; does nothing if they are
    // already filled. The counter only grows, so the times given to the encoder do too.
    void ShowUntil(int64_t nEndFrame)
    {
        const bool bTooLong = nEndFrame - m_nNextFrame > FrameAt(kMaxFilledGap, AV_ROUND_UP);
        while (m_nNextFrame < nEndFrame) {
            // The scaled picture replaces the held one, so repeats start from it.
            m_pPicture = m_Scaler.Scale(std::move(m_pPicture));
            m_pPicture->pts = m_nNextFrame++;
            Encode(m_pPicture.get());
            // An overlong gap gets only its first and last frame. With 10 next and an end of 1000,
            // frames 10 and 999 are written, and the first one stays on show between them.
            if (bTooLong)
                m_nNextFrame = std::max(m_nNextFrame, nEndFrame - 1);
        }
    }

    CScaler m_Scaler;
    const int64_t m_nSourceFrameTime;
    const int64_t m_nFrameTime;
    CFrame m_pPicture;
    // How far the first picture lies from its frame, taken off all later times. With frames of 40
    // ms, a start at 50 ms is nearest to frame 1, so the phase is 10 ms.
    int64_t m_nPhase = 0;
    int64_t m_nEnd = 0;
    int64_t m_nNextFrame = 0;
};

template <class T>
T ZeroOrWithin(T value, T min, T max)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (value != 0 && !(value >= min && value <= max))
        ThrowComError(E_INVALIDARG);
    return value;
}

} // namespace

void CVideoEncoder::SetWidth(int64_t nWidth)
{
    m_Settings.nWidth = static_cast<int>(ZeroOrWithin<int64_t>(nWidth, 1, kMaxSide));
}

void CVideoEncoder::SetHeight(int64_t nHeight)
{
    m_Settings.nHeight = static_cast<int>(ZeroOrWithin<int64_t>(nHeight, 1, kMaxSide));
}

void CVideoEncoder::SetFramerate(double fFramerate)
{
    m_Settings.fFramerate = ZeroOrWithin(fFramerate, kMinFramerate, kMaxFramerate);
}

void CVideoEncoder::SetBitrate(int64_t nBitrate)
{
    m_Settings.nBitrate = static_cast<unsigned>(ZeroOrWithin(nBitrate, kMinBitrate, kMaxBitrate));
}

unsigned CVideoEncoder::GetBitrate(const SStreamFormat& input) const
{
    if (m_Settings.nBitrate != 0)
        return m_Settings.nBitrate;
    const SStreamFormat picture = GetPictureFormat(input);
    // 640x480 at 25 frames gives 0.15 * 640 * 480 * 25 = 1152000 bits a second. The size and rate
    // are those of the output, not of the source.
    const double fBitrate = kDefaultBitsPerPixel * picture.nWidth * picture.nHeight * av_q2d(picture.frameRate);
    return static_cast<unsigned>(std::clamp<double>(fBitrate, kMinDefaultBitrate, kMaxBitrate));
}

SStreamFormat CVideoEncoder::GetPictureFormat(const SStreamFormat& input) const
{
    // Both sides must be set; with only one of them the source's size is kept.
    const bool bResize = m_Settings.bResize && m_Settings.nWidth != 0 && m_Settings.nHeight != 0;
    // YUV420P halves the colour planes both ways, so sides are rounded down to even: 101 becomes
    // 100, and 1 becomes 2.
    const auto even = [](int nSide) { return std::max(nSide & ~1, 2); };

    SStreamFormat picture = input;
    picture.nLayout = AV_PIX_FMT_YUV420P;
    picture.nWidth = even(bResize ? m_Settings.nWidth : input.nWidth);
    picture.nHeight = even(bResize ? m_Settings.nHeight : input.nHeight);
    picture.frameRate =
        Reduced(m_Settings.fFramerate != 0 ? ToFrameRate(m_Settings.fFramerate) : input.GetFrameRate(), kMaxRateTerm);

    // The pixel aspect that keeps the displayed shape at the new size. A 720x576 source with 16:15
    // pixels is shown at 4:3, so at 640x480 the pixels become square.
    const AVRational exact = av_div_q(input.GetDisplayAspect(), {picture.nWidth, picture.nHeight});
    // Rounding a size shifts the exact aspect a little: 1920x1080 scaled to 854x480 gives about
    // 0.9992. A difference below one percent still counts as the aspect asked for.
    const bool bAsAsked = std::abs(av_q2d(av_div_q(exact, m_Settings.pixelAspect)) - 1) < kUnseenDistortion;
    picture.pixelAspect = Reduced(bAsAsked ? m_Settings.pixelAspect : exact, kMaxAspectTerm);
    return picture;
}

CCodecContext CVideoEncoder::Configure(const SStreamFormat& input) const
{
    const SStreamFormat picture = GetPictureFormat(input);
    CCodecContext pContext = NewCodecContext(avcodec_find_encoder(m_Codec));
    pContext->pix_fmt = AV_PIX_FMT_YUV420P;
    pContext->width = picture.nWidth;
    pContext->height = picture.nHeight;
    pContext->sample_aspect_ratio = picture.pixelAspect;
    pContext->framerate = picture.frameRate;
    // One tick is one frame, so a frame's number serves as its time in ShowUntil.
    pContext->time_base = av_inv_q(picture.frameRate);
    pContext->colorspace = picture.colorSpace;
    pContext->color_primaries = picture.colorPrimaries;
    pContext->color_trc = picture.colorTransfer;
    pContext->bit_rate = GetBitrate(input);
    pContext->gop_size = kKeyFrameInterval;
    pContext->max_b_frames = 0; // a sample has one time, so frames must leave in the order in which they are shown
    // This comes last because the choice of a level reads the size, frame rate and bit rate set
    // above.
    m_Codec == AV_CODEC_ID_H264 ? ConfigureH264(*pContext) : ConfigureMPEG4(*pContext);
    return pContext;
}

void CVideoEncoder::ConfigureH264(AVCodecContext& context) const
{
    // The rate is held to the level's limits, so that the level in the headers is true.
    const SLevel level = ChooseLevel(H264Levels(), m_Settings.nLevel, context);
    context.level = level.nLevel;
    context.rc_max_rate = level.nKilobitsPerSecond * int64_t{1000};
    // Kilobits a second times milliseconds gives bits: 1000 kbit/s over 4000 ms is 4000000. The
    // level's own buffer limit wins if it is smaller.
    context.rc_buffer_size = static_cast<int>(std::min(
        level.nBufferKilobits * int64_t{1000}, int64_t{level.nKilobitsPerSecond} * m_Settings.nBufferMilliseconds));
    // Zero lets the encoder choose the number of threads.
    context.thread_count = 0;
    CheckAv(av_opt_set(context.priv_data, "preset", "veryfast", 0));
    CheckAv(av_opt_set(context.priv_data, "profile", H264ProfileName(m_Settings.nProfile), 0));
}

void CVideoEncoder::ConfigureMPEG4(AVCodecContext& context) const
{
    context.level = ChooseLevel(kSimpleProfileLevels, m_Settings.nLevel, context).nLevel;
    // How far the stream may run ahead of its rate; the encoder wants room for one frame at least.
    const double fSeconds = std::max(m_Settings.nBufferMilliseconds / 1000.0 / 4, 2 * av_q2d(context.time_base));
    // The default 4000 ms gives one second's worth of bits. Low frame rates can push the product
    // beyond an int, hence the cap.
    context.bit_rate_tolerance = static_cast<int>(std::min<double>(fSeconds * context.bit_rate, INT_MAX));
    if (!m_Settings.bVolControlParameters)
        context.workaround_bugs |= FF_BUG_MS; // the encoder's one switch for leaving them out
}

std::unique_ptr<CCodecRun> CVideoEncoder::NewRun(const SStreamFormat& input, CCodecContext pContext,
                                                 PacketSink sink) const
{
    return std::make_unique<CVideoEncoderRun>(input, std::move(pContext), std::move(sink));
}
