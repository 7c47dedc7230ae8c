// What the dicas filters add to the common ones: their private interfaces, and a writer apart from the multiplexer.
#pragma once

#include "qtranscoder/external/Dicas.h"
#include "standins/codecs/FileSink.h"
#include "standins/codecs/Multiplexer.h"
#include "standins/codecs/TransformFilter.h"
#include "standins/media/AudioEncoder.h"
#include "standins/media/VideoEncoder.h"

#include <string_view>

// Can be laid over any filter base, which is how the encoders, the multiplexer and the writer all
// come to report the same version.
template <class Base>
class CDicasFilter : public CWith<Base, IFilterVersion> {
public:
    using CWith<Base, IFilterVersion>::CWith;

    STDMETHODIMP GetVersion(char* pszBuffer, int nSize) override
    {
        constexpr std::string_view kVersion = "4.0.0";
        // Room for the terminator is required: the text has 5 characters, so a size of 5 is
        // refused and 6 is enough. The cast keeps the comparison signed, so that a negative size
        // is refused too.
        if (!pszBuffer || nSize <= static_cast<int>(kVersion.size()))
            return E_INVALIDARG;
        // copy writes no terminator but returns the number of characters copied, 5, which is just
        // where the terminator belongs.
        pszBuffer[kVersion.copy(pszBuffer, kVersion.size())] = '\0';
        return S_OK;
    }
};

// Tells a callback of every sample that the filter delivers.
template <class Base>
class CDicasReporting : public CWith<CDicasFilter<Base>, IMpegableDeliver> {
public:
    using CWith<CDicasFilter<Base>, IMpegableDeliver>::CWith;

    // When this returns, the callback that it replaced is no longer in use.
    STDMETHODIMP SetDeliverCallback(CMpegableDeliverCB* pCallback) override
    {
        // Waits for a callback that is being called at the moment, because the calls are made
        // under this same lock.
        const std::scoped_lock lock(m_CallbackLock);
        m_pCallback = pCallback;
        return S_OK;
    }

protected:
    void OnDelivered(REFERENCE_TIME nTime) override
    {
        // A lock declared in the condition lives until the end of the whole statement, so it is
        // still held during the call. A null callback means that nobody is told.
        if (const std::scoped_lock lock(m_CallbackLock); m_pCallback)
            m_pCallback->Deliver(nTime, 0);
    }

    void OnEnded() override
    {
        if (const std::scoped_lock lock(m_CallbackLock); m_pCallback)
            m_pCallback->EndOfStream();
    }

private:
    CComAutoCriticalSection m_CallbackLock;
    // Not owned: whoever set it must keep it alive until it is replaced or set to null.
    CMpegableDeliverCB* m_pCallback = nullptr;
};

// The layers, from the inside out, are the transform filter, the codec as m_Codec, the version,
// the callback and the settings interfaces. The inherited constructor passes the codec's arguments
// down to CCodecBehind.
class CDicasVideoEncoder : public CWith<CDicasReporting<CCodecBehind<CTransformFilter, CVideoEncoder>>,
                                        IDicasVideoFrameSize, IDicasVideoRateControl, IDicasVideoFrameRate> {
public:
    using CWith::CWith;

    STDMETHODIMP GetSourceSize(int* pnWidth, int* pnHeight) override;
    STDMETHODIMP GetSourceAspect(int* pnX, int* pnY) override;
    STDMETHODIMP EnableResizing(int bEnable) override;
    STDMETHODIMP SetOutputSize(int nWidth, int nHeight) override;
    STDMETHODIMP SetPixelAspect(int nX, int nY) override;
    STDMETHODIMP SetBitrate(unsigned nBitrate) override;
    STDMETHODIMP SetBufferDelay(int nMilliseconds) override;
    STDMETHODIMP SetFrameRate(double fFramerate) override;
};

class CDicasH264Encoder : public CWith<CDicasVideoEncoder, IDicasAVCEncoder> {
public:
    explicit CDicasH264Encoder(const SIdentity& identity) : CWith(identity, AV_CODEC_ID_H264) {}

    // A method inherited from CDicasVideoEncoder would not implement one of the same signature in
    // IDicasAVCEncoder, so it is overridden here and forwarded.
    STDMETHODIMP SetBitrate(unsigned nBitrate) override { return CDicasVideoEncoder::SetBitrate(nBitrate); }
    STDMETHODIMP GetBitrate(unsigned* pnBitrate) override;
    STDMETHODIMP SetFrameRate(double fFramerate) override { return CDicasVideoEncoder::SetFrameRate(fFramerate); }
    STDMETHODIMP SetProfileLevel(int nProfileLevel) override;
    // What these options mean is not known, so they change nothing.
    STDMETHODIMP SetOption13(int) override { return S_OK; }
    STDMETHODIMP SetOption23(int) override { return S_OK; }
    STDMETHODIMP SetOption25(int) override { return S_OK; }
};

class CDicasMPEG4Encoder : public CWith<CDicasVideoEncoder, IDicasParameters> {
public:
    explicit CDicasMPEG4Encoder(const SIdentity& identity) : CWith(identity, AV_CODEC_ID_MPEG4) {}

    STDMETHODIMP SetParameter(const char* pszName, const int* pnValue) override;
};

// Layered like the video encoder, but no class here fixes the codec: whoever creates the object
// passes the codec's arguments with the identity.
class CDicasAudioEncoder : public CWith<CDicasReporting<CCodecBehind<CTransformFilter, CAudioEncoder>>,
                                        IDicasAudioEncoder, IDicasAACEncoder> {
public:
    using CWith::CWith;

    STDMETHODIMP SetBitrate(unsigned nBitrate) override;
    STDMETHODIMP GetSampleRate(int* pnSampleRate) override;
    STDMETHODIMP SetOption18(int) override { return S_OK; }
};

// Its pin "Output" carries the file in samples whose times are byte positions.
class CDicasMultiplexer : public CDicasReporting<CMultiplexer> {
public:
    explicit CDicasMultiplexer(const SIdentity& identity);

private:
    // Receives each piece of the file with its position, and passes both on as a sample.
    void WriteBytes(int64_t nPosition, std::span<const uint8_t> bytes) override;
    void OnEnded() override;

    COutputPin& m_Output;
};

class CDicasWriter : public CWith<CDicasFilter<CFileSink<CFilter>>, IDicasWriterControl> {
public:
    explicit CDicasWriter(const SIdentity& identity);

    STDMETHODIMP SetOption4(int) override { return S_OK; }

private:
    // Nested so that it may call WriteFileAt and CompleteFile, which are protected in CFileSink.
    class CBytePin;
};
