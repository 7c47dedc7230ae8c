/*
 * Ends an audio branch of a graph without sound: one input pin admits wave formats by their tag,
 * drops the samples it gets and reports the end of the stream to the filter, which completes.
 */
#include "standins/wine/AudioRenderer.h"

#include <mmreg.h>
#include <uuids.h>

namespace {

bool IsDecodedSound(const CMediaType& type)
{
    const auto* pFormat = type.GetFormat<WAVEFORMATEX>(FORMAT_WaveFormatEx);
    if (type.majortype != MEDIATYPE_Audio || !pFormat)
        return false;
    // For the extensible tag the subformat is not looked at.
    const WORD nTag = pFormat->wFormatTag;
    return nTag == WAVE_FORMAT_PCM || nTag == WAVE_FORMAT_IEEE_FLOAT || nTag == WAVE_FORMAT_EXTENSIBLE;
}

} // namespace

class CAudioRenderer::CIn : public CInputPin {
public:
    explicit CIn(CAudioRenderer& owner) : CInputPin(owner, L"Audio Input pin (rendered)"), m_Owner(owner) {}

private:
    bool Accepts(const CMediaType& type) override { return IsDecodedSound(type); }
    HRESULT OnSample(IMediaSample&) override { return S_OK; }
    void OnEndOfStream() override { m_Owner.Complete(); }

    CAudioRenderer& m_Owner;
};

CAudioRenderer::CAudioRenderer() : CRenderer(CLSID_DSoundRender)
{
    AddPin<CIn>(*this);
}
