// Encodes decoded audio as AAC-LC: mono or stereo, at 48 kHz at most.
#pragma once

#include "standins/media/Encoder.h"

class CAudioEncoder : public CEncoder {
public:
    // Zero is the encoder's own choice. Raises E_INVALIDARG for a rate that AAC cannot have.
    void SetBitrate(int64_t nBitrate);
    int GetSampleRate(const SStreamFormat& input) const;

    bool Accepts(const SStreamFormat& input) const override { return !input.IsVideo() && input.bDecoded; }

private:
    CCodecContext Configure(const SStreamFormat& input) const override;
    std::unique_ptr<CCodecRun> NewRun(const SStreamFormat& input, CCodecContext pContext,
                                      PacketSink sink) const override;

    int m_nBitrate = 0;
};
