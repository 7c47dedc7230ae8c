/*
 * Puts the dicas settings interfaces on top of the encoders, and carries a multiplexed file from
 * one filter to another. The setters store into m_Codec inside Locked, while the getters answer
 * from the present input. The multiplexer sends the file's bytes downstream as samples whose times
 * are byte positions, and the writer's pin turns those times back into file offsets. End of stream
 * follows the same path and closes the file.
 */
#include "standins/codecs/DicasFilters.h"

#include "standins/filter/Sample.h"

namespace {

// SetProfileLevel turns the first number into the second; every other level passes through
// unchanged.
constexpr int kDicasLevel1b = 101;
constexpr int kEncoderLevel1b = 9;

class CFileOutputPin : public COutputPin {
public:
    using COutputPin::COutputPin;

private:
    std::vector<CMediaType> Offers() override { return {CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_DicasMP4)}; }
};

// Throws instead of returning a code, so a setter that calls it first stops before it stores
// anything.
void RequirePositive(int nValue)
{
    if (nValue <= 0)
        ThrowComError(E_INVALIDARG);
}

} // namespace

STDMETHODIMP CDicasVideoEncoder::GetSourceSize(int* pnWidth, int* pnHeight)
{
    return Locked([&] {
        const SStreamFormat input = GetInput();
        Deref(pnWidth) = input.nWidth;
        Deref(pnHeight) = input.nHeight;
    });
}

STDMETHODIMP CDicasVideoEncoder::GetSourceAspect(int* pnX, int* pnY)
{
    return Locked([&] {
        const AVRational aspect = GetInput().GetDisplayAspect();
        Deref(pnX) = aspect.num;
        Deref(pnY) = aspect.den;
    });
}

STDMETHODIMP CDicasVideoEncoder::EnableResizing(int bEnable)
{
    return Locked([&] { m_Codec.Settings().bResize = bEnable != 0; });
}

STDMETHODIMP CDicasVideoEncoder::SetOutputSize(int nWidth, int nHeight)
{
    return Locked([&] {
        m_Codec.SetWidth(nWidth);
        m_Codec.SetHeight(nHeight);
    });
}

STDMETHODIMP CDicasVideoEncoder::SetPixelAspect(int nX, int nY)
{
    return Locked([&] {
        // The smaller of the two stands for both: 16 and 0 give 0, which is refused.
        RequirePositive(std::min(nX, nY));
        m_Codec.Settings().pixelAspect = {nX, nY};
    });
}

STDMETHODIMP CDicasVideoEncoder::SetBitrate(unsigned nBitrate)
{
    return Locked([&] { m_Codec.SetBitrate(nBitrate); });
}

STDMETHODIMP CDicasVideoEncoder::SetBufferDelay(int nMilliseconds)
{
    return Locked([&] {
        RequirePositive(nMilliseconds);
        m_Codec.Settings().nBufferMilliseconds = nMilliseconds;
    });
}

STDMETHODIMP CDicasVideoEncoder::SetFrameRate(double fFramerate)
{
    return Locked([&] { m_Codec.SetFramerate(fFramerate); });
}

STDMETHODIMP CDicasH264Encoder::GetBitrate(unsigned* pnBitrate)
{
    // The codec works this out for the present input, so it need not be the number last given to
    // SetBitrate.
    return Locked([&] { Deref(pnBitrate) = m_Codec.GetBitrate(GetInput()); });
}

STDMETHODIMP CDicasH264Encoder::SetProfileLevel(int nProfileLevel)
{
    return Locked([&] {
        // The low word is the level and the low byte of the high word the profile: 0x004D0065
        // gives profile 77 and level 101, which is stored as 9.
        const int nLevel = LOWORD(nProfileLevel);
        m_Codec.Settings().nProfile = LOBYTE(HIWORD(nProfileLevel));
        m_Codec.Settings().nLevel = nLevel == kDicasLevel1b ? kEncoderLevel1b : nLevel;
    });
}

STDMETHODIMP CDicasMPEG4Encoder::SetParameter(const char* pszName, const int* pnValue)
{
    return Locked([&] {
        const std::string_view strName(&Deref(pszName));
        if (strName == "M4V_VersionID") // Simple Profile is written in the first version's syntax
            return Deref(pnValue) == 1 ? S_OK : E_INVALIDARG;
        // An unknown name is refused before pnValue is looked at.
        if (strName != "M4V_VOLControlParam")
            return E_INVALIDARG;
        m_Codec.Settings().bVolControlParameters = Deref(pnValue) != 0;
        return S_OK;
    });
}

STDMETHODIMP CDicasAudioEncoder::SetBitrate(unsigned nBitrate)
{
    return Locked([&] { m_Codec.SetBitrate(nBitrate); });
}

STDMETHODIMP CDicasAudioEncoder::GetSampleRate(int* pnSampleRate)
{
    return Locked([&] { Deref(pnSampleRate) = m_Codec.GetSampleRate(GetInput()); });
}

CDicasMultiplexer::CDicasMultiplexer(const SIdentity& identity)
    : CDicasReporting(identity), m_Output(AddPin<CFileOutputPin>(*this, L"Output"))
{
}

void CDicasMultiplexer::WriteBytes(int64_t nPosition, std::span<const uint8_t> bytes)
{
    const CComPtr<IMediaSample> pSample = NewSample(bytes);
    // The end is exclusive: 100 bytes at position 4096 travel as the times 4096 to 4196.
    REFERENCE_TIME nEnd = nPosition + static_cast<int64_t>(bytes.size());
    pSample->SetTime(&nPosition, &nEnd);
    ThrowIfFailed(m_Output.Deliver(pSample));
}

void CDicasMultiplexer::OnEnded()
{
    // This override replaces the one that tells the callback, so it has to call it; the callback
    // hears of the end before the pins downstream do.
    CDicasReporting::OnEnded();
    ThrowIfFailed(m_Output.DeliverEndOfStream());
}

class CDicasWriter::CBytePin : public CInputPin {
public:
    explicit CBytePin(CDicasWriter& writer) : CInputPin(writer, L"In"), m_Writer(writer) {}

private:
    bool Accepts(const CMediaType& type) override { return type.majortype == MEDIATYPE_Stream; }
    void OnEndOfStream() override { m_Writer.CompleteFile(); }

    HRESULT OnSample(IMediaSample& sample) override
    {
        REFERENCE_TIME nPosition = 0;
        REFERENCE_TIME nEnd = 0;
        // A sample without times must fail here, or its bytes would land at position 0, over the
        // start of the file.
        ThrowIfFailed(sample.GetTime(&nPosition, &nEnd));
        m_Writer.WriteFileAt(nPosition, BytesOf(sample));
        return S_OK;
    }

    CDicasWriter& m_Writer;
};

CDicasWriter::CDicasWriter(const SIdentity& identity) : CWith(identity.clsid)
{
    AddPin<CBytePin>(*this);
}
