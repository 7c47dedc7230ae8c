/*
 * Views, turns and rescales decoded pictures. PictureOf lays a frame over a packet's bytes without
 * copying, while CopyTurned and CScaler write into separate memory.
 */
#include "standins/media/Picture.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <vfwmsgs.h>

CFrame PictureOf(const AVPacket& packet, const SStreamFormat& format)
{
    if (packet.size < format.GetUnitSize())
        ThrowComError(VFW_E_BUFFER_UNDERFLOW);

    CFrame pFrame = NewFrame();
    pFrame->width = format.nWidth;
    pFrame->height = format.nHeight;
    pFrame->format = format.nLayout;
    // The frame holds its own reference to the buffer, so it may outlive the packet; writing to
    // either changes both.
    pFrame->buf[0] = CheckAlloc(av_buffer_ref(packet.buf));
    // An alignment of 1 means that the rows follow each other without padding.
    CheckAv(av_image_fill_arrays(pFrame->data, pFrame->linesize, packet.data,
                                 static_cast<AVPixelFormat>(format.nLayout), format.nWidth, format.nHeight, 1));
    if (format.nLayout == AV_PIX_FMT_BGRA) { // Windows stores RGB from the bottom up
        // The frame starts at the last stored row and steps backwards. At 1920x1080 a row is 7680
        // bytes, so data moves on by 7680 * 1079 and linesize becomes -7680.
        pFrame->data[0] += ptrdiff_t{pFrame->linesize[0]} * (format.nHeight - 1);
        pFrame->linesize[0] = -pFrame->linesize[0];
    }
    return pFrame;
}

// The target must already have its buffers and, for one or three turns, the source's width and
// height exchanged. nQuarterTurns must be 0 to 3, as it indexes the table of walks.
void CopyTurned(const AVFrame& source, AVFrame& target, int nQuarterTurns)
{
    for (int nPlane = 0; nPlane < 3; ++nPlane) {
        const int nShift = nPlane == 0 ? 0 : 1;
        const ptrdiff_t nLine = source.linesize[nPlane];
        const ptrdiff_t nRight = AV_CEIL_RSHIFT(source.width, nShift) - 1;
        const ptrdiff_t nBottom = (AV_CEIL_RSHIFT(source.height, nShift) - 1) * nLine;
        // Where the target's first pixel lies in the source, and the steps to its right and lower neighbours.
        const struct {
            ptrdiff_t nFirst, nAcross, nDown;
        } walks[] = {{0, 1, nLine}, {nBottom, -nLine, 1}, {nBottom + nRight, -1, -nLine}, {nRight, nLine, -1}};
        // With rows ABC and DEF, 3 bytes apart, one turn starts at 3, steps -3 across and 1 down,
        // and gives DA, EB, FC.
        const auto walk = walks[nQuarterTurns];

        const int nWidth = AV_CEIL_RSHIFT(target.width, nShift);
        for (ptrdiff_t y = 0; y < AV_CEIL_RSHIFT(target.height, nShift); ++y) {
            const uint8_t* pFrom = source.data[nPlane] + walk.nFirst + y * walk.nDown;
            uint8_t* pTo = target.data[nPlane] + y * target.linesize[nPlane];
            for (ptrdiff_t x = 0; x < nWidth; ++x)
                pTo[x] = pFrom[x * walk.nAcross];
        }
    }
}

// Takes the frame over. A scaled result is a new frame with only the picture in it; times are not
// carried across.
CFrame CScaler::Scale(CFrame pSource)
{
    const Shape source(pSource->width, pSource->height, pSource->format);
    if (source == m_Target)
        return pSource;

    CFrame pTarget = NewFrame();
    std::tie(pTarget->width, pTarget->height, pTarget->format) = m_Target;
    CheckAv(av_frame_get_buffer(pTarget.get(), 0));

    // The context fits one source shape, so it is kept until that changes. m_Source is set only
    // once a context exists.
    if (!m_pContext || source != m_Source) {
        m_pContext.reset(sws_getContext(pSource->width, pSource->height, static_cast<AVPixelFormat>(pSource->format),
                                        pTarget->width, pTarget->height, static_cast<AVPixelFormat>(pTarget->format),
                                        SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!m_pContext)
            ThrowComError(VFW_E_INVALIDMEDIATYPE);
        m_Source = source;
    }
    CheckAv(sws_scale(m_pContext.get(), pSource->data, pSource->linesize, 0, pSource->height, pTarget->data,
                      pTarget->linesize));
    return pTarget;
}
