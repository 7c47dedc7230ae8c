// Brings decoded sound to one sampling rate, sample layout and set of channels.
#pragma once

#include "standins/media/StreamFormat.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <tuple>

class CResampler {
public:
    explicit CResampler(SStreamFormat target) : m_Target(std::move(target)) {}

    // The result may hold no samples: a change of rate holds a few back.
    CFrame Convert(const SStreamFormat& source, const uint8_t* const* ppPlanes, int nSamples);
    CFrame Drain() { return Pull(nullptr, 0); }

private:
    void Configure(const SStreamFormat& source);
    CFrame Pull(const uint8_t* const* ppPlanes, int nSamples);

    const SStreamFormat m_Target;
    std::tuple<int, int, int, uint64_t> m_Source;
    CAvOwned<SwrContext, swr_free> m_pContext;
};
