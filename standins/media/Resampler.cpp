/*
 * Converts audio to the target's rate, layout and channels. Convert sets up the context when the
 * source's sampling changes, then lets Pull run the samples through it; the context may hold some
 * back for a later call.
 */
#include "standins/media/Resampler.h"

#include <algorithm>

CFrame CResampler::Convert(const SStreamFormat& source, const uint8_t* const* ppPlanes, int nSamples)
{
    if (const std::tuple sampling(source.nSampleRate, source.nLayout, source.nChannels, source.nChannelMask);
        sampling != m_Source) {
        Configure(source);
        // Recorded only after Configure succeeds, so a format that failed is set up afresh if it
        // comes again.
        m_Source = sampling;
    }
    return Pull(ppPlanes, nSamples);
}

void CResampler::Configure(const SStreamFormat& source)
{
    AVChannelLayout from = source.GetChannelLayout();
    AVChannelLayout to = m_Target.GetChannelLayout();
    SwrContext* pContext = nullptr;
    CheckAv(swr_alloc_set_opts2(&pContext, &to, static_cast<AVSampleFormat>(m_Target.nLayout), m_Target.nSampleRate,
                                &from, static_cast<AVSampleFormat>(source.nLayout), source.nSampleRate, 0, nullptr));
    m_pContext.reset(pContext);
    // Floating-point channels would otherwise be summed beyond full scale, and clip in the player.
    CheckAv(av_opt_set_double(pContext, "rematrix_maxval", 1.0, 0));
    // The options above must be set before this call, which puts them into effect.
    CheckAv(swr_init(pContext));
}

CFrame CResampler::Pull(const uint8_t* const* ppPlanes, int nSamples)
{
    CFrame pFrame = NewFrame();
    if (!m_pContext)
        return pFrame;
    pFrame->format = m_Target.nLayout;
    pFrame->ch_layout = m_Target.GetChannelLayout();
    // This is an upper bound, raised to 1 because a frame cannot get a buffer for no samples. The
    // count really converted replaces it below and may be 0.
    pFrame->nb_samples = std::max(CheckAv(swr_get_out_samples(m_pContext.get(), nSamples)), 1);
    CheckAv(av_frame_get_buffer(pFrame.get(), 0));
    pFrame->nb_samples = CheckAv(swr_convert(m_pContext.get(), pFrame->extended_data, pFrame->nb_samples,
                                             const_cast<const uint8_t**>(ppPlanes), nSamples));
    return pFrame;
}
