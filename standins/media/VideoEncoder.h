// Scales decoded video, brings it to a constant frame rate and encodes it as MPEG-4 or H.264.
#pragma once

#include "standins/media/Encoder.h"

// Zero means: as the source has it, or the encoder's own choice.
struct SVideoSettings {
    bool bResize = true;
    int nWidth = 0;
    int nHeight = 0;
    // Written when the picture's shape allows it; otherwise the pixels get the aspect that keeps the shape.
    AVRational pixelAspect{1, 1};
    double fFramerate = 0;
    unsigned nBitrate = 0;
    int nBufferMilliseconds = 4000;
    int nProfile = FF_PROFILE_H264_BASELINE;
    // The lowest level to declare, as the codec's own standard numbers it; raised if the stream needs more.
    int nLevel = 0;
    bool bVolControlParameters = true;
};

class CVideoEncoder : public CEncoder {
public:
    explicit CVideoEncoder(AVCodecID codec) : m_Codec(codec) {}

    SVideoSettings& Settings() noexcept { return m_Settings; }
    // These raise E_INVALIDARG for a value that cannot be encoded.
    void SetWidth(int64_t nWidth);
    void SetHeight(int64_t nHeight);
    void SetFramerate(double fFramerate);
    void SetBitrate(int64_t nBitrate);

    // The bit rate that was set, else one that suits the size and the frame rate.
    unsigned GetBitrate(const SStreamFormat& input) const;

    bool Accepts(const SStreamFormat& input) const override { return input.IsVideo() && input.bDecoded; }

private:
    CCodecContext Configure(const SStreamFormat& input) const override;
    std::unique_ptr<CCodecRun> NewRun(const SStreamFormat& input, CCodecContext pContext,
                                      PacketSink sink) const override;
    SStreamFormat GetPictureFormat(const SStreamFormat& input) const;
    void ConfigureH264(AVCodecContext& context) const;
    void ConfigureMPEG4(AVCodecContext& context) const;

    const AVCodecID m_Codec;
    SVideoSettings m_Settings;
};
