/*
 * Runs a codec behind the calls of a DirectX Media Object. The input type comes first, because the
 * output types are derived from it; both must be set before data is processed. ProcessInput opens
 * the codec run when there is none and feeds it, the run's callback queues finished packets in
 * m_Ready, and ProcessOutput hands them out one at a time. Setting or clearing a type, or
 * flushing, discards both the run and the queue, whereas a discontinuity drains the run and keeps
 * its packets.
 */
#include "standins/codecs/MediaObject.h"

#include "standins/Fault.h"

#include <algorithm>

namespace {

// More than any frame of sound here, compressed or not, and more than the headers of any picture.
constexpr DWORD kMinOutputSize = 64 << 10;
// The stream flag of inputs and outputs alike, which MinGW-w64 does not declare.
constexpr DWORD kWholeSamples = 1;

// SetType casts between the two and HandOutType copies one over the other byte by byte.
static_assert(sizeof(DMO_MEDIA_TYPE) == sizeof(AM_MEDIA_TYPE), "the two are one record under two names");

const SStreamFormat& Require(const std::optional<SStreamFormat>& format)
{
    if (!format)
        ThrowComError(DMO_E_TYPE_NOT_SET);
    return *format;
}

void Fill(DMO_OUTPUT_DATA_BUFFER& output, const AVPacket& packet)
{
    BYTE* pBytes = nullptr;
    DWORD nUsed = 0;
    ThrowIfFailed(output.pBuffer->GetBufferAndLength(&pBytes, &nUsed));
    // The length is set before the copy, so a packet that does not fit throws before a byte is
    // written. With 100 bytes already used, a packet of 50 sets 150 and is copied to offset 100.
    ThrowIfFailed(output.pBuffer->SetLength(nUsed + packet.size)); // refuses more than the buffer holds
    std::copy_n(packet.data, packet.size, pBytes + nUsed);

    if (packet.flags & AV_PKT_FLAG_KEY)
        output.dwStatus |= DMO_OUTPUT_DATA_BUFFERF_SYNCPOINT;
    // A packet without a time leaves both time flags clear, so the caller does not read the two
    // fields.
    if (packet.pts != AV_NOPTS_VALUE) {
        output.dwStatus |= DMO_OUTPUT_DATA_BUFFERF_TIME | DMO_OUTPUT_DATA_BUFFERF_TIMELENGTH;
        output.rtTimestamp = packet.pts;
        output.rtTimelength = packet.duration;
    }
}

} // namespace

STDMETHODIMP CMediaObject::GetStreamCount(DWORD* pnInputs, DWORD* pnOutputs)
{
    return ComCall([&] { Deref(pnInputs) = Deref(pnOutputs) = 1; });
}

STDMETHODIMP CMediaObject::GetInputStreamInfo(DWORD nStream, DWORD* pnFlags)
{
    return OnStream(nStream, [&] { Deref(pnFlags) = kWholeSamples; });
}

STDMETHODIMP CMediaObject::GetOutputStreamInfo(DWORD nStream, DWORD* pnFlags)
{
    return OnStream(nStream, [&] { Deref(pnFlags) = kWholeSamples; });
}

// No input type is preferred: each is judged when it is set.
STDMETHODIMP CMediaObject::GetInputType(DWORD nStream, DWORD, DMO_MEDIA_TYPE*)
{
    return OnStream(nStream, [] { return DMO_E_NO_MORE_ITEMS; });
}

STDMETHODIMP CMediaObject::GetOutputType(DWORD nStream, DWORD nType, DMO_MEDIA_TYPE* pType)
{
    return OnStream(nStream, [&]() -> HRESULT {
        const std::vector<SStreamFormat> offers = GetCodec().Offer(Require(m_Input));
        if (nType >= offers.size())
            return DMO_E_NO_MORE_ITEMS;
        // A null pointer only asks whether a type of this number exists.
        if (pType)
            HandOutType(offers[nType], *pType);
        return S_OK;
    });
}

template <class Accept>
HRESULT CMediaObject::SetType(Format& format, const DMO_MEDIA_TYPE* pType, DWORD nFlags, Accept&& accept)
{
    Format wanted;
    // Clearing leaves wanted empty, and storing that below removes the current type.
    if (!(nFlags & DMO_SET_TYPEF_CLEAR)) {
        wanted = ToStreamFormat(Deref(reinterpret_cast<const AM_MEDIA_TYPE*>(pType)));
        if (!wanted || !accept(*wanted))
            return DMO_E_TYPE_NOT_ACCEPTED;
    }
    if (!(nFlags & DMO_SET_TYPEF_TEST_ONLY)) {
        // The run was opened for the old formats and the queue holds its output, so neither may
        // outlive the change.
        Reset();
        format = std::move(wanted);
    }
    return S_OK;
}

STDMETHODIMP CMediaObject::SetInputType(DWORD nStream, const DMO_MEDIA_TYPE* pType, DWORD nFlags)
{
    const auto accept = [&](const SStreamFormat& wanted) {
        // The fault is asked about last, so only for a type that the codec would accept.
        return GetCodec().Accepts(wanted) && !IsFaultAsked(m_Clsid, EFaultStage::Connect);
    };
    return OnStream(nStream, [&] { return SetType(m_Input, pType, nFlags, accept); });
}

STDMETHODIMP CMediaObject::SetOutputType(DWORD nStream, const DMO_MEDIA_TYPE* pType, DWORD nFlags)
{
    const auto accept = [&](const SStreamFormat& wanted) {
        const auto key = [](const SStreamFormat& f) {
            // Only these fields must match an offer; a difference in any other field does not
            // cause a refusal.
            return std::tuple(f.kind, f.codec, f.nLayout, f.nWidth, f.nHeight, f.nSampleRate, f.nChannels);
        };
        return std::ranges::count(GetCodec().Offer(Require(m_Input)), key(wanted), key) != 0;
    };
    return OnStream(nStream, [&] { return SetType(m_Output, pType, nFlags, accept); });
}

STDMETHODIMP CMediaObject::GetInputCurrentType(DWORD nStream, DMO_MEDIA_TYPE* pType)
{
    return OnStream(nStream, [&] { HandOutType(Require(m_Input), Deref(pType)); });
}

STDMETHODIMP CMediaObject::GetOutputCurrentType(DWORD nStream, DMO_MEDIA_TYPE* pType)
{
    return OnStream(nStream, [&] { HandOutType(Require(m_Output), Deref(pType)); });
}

STDMETHODIMP CMediaObject::GetInputSizeInfo(DWORD nStream, DWORD* pnSize, DWORD* pnLookahead, DWORD* pnAlignment)
{
    return OnStream(nStream, [&] {
        // Decoded input comes in units of a fixed size; compressed input may have any length.
        Deref(pnSize) = Require(m_Input).bDecoded ? m_Input->GetUnitSize() : 1;
        Deref(pnLookahead) = 0;
        Deref(pnAlignment) = 1;
    });
}

STDMETHODIMP CMediaObject::GetOutputSizeInfo(DWORD nStream, DWORD* pnSize, DWORD* pnAlignment)
{
    // A picture of 614,400 bytes gives 65,536 + 1,228,800 = 1,294,336, and sound gives 65,536.
    return OnStream(nStream, [&] {
        // Noise can come out of a video encoder larger than it went in, but never twice as large.
        Deref(pnSize) = kMinOutputSize + (Require(m_Output).IsVideo() ? 2 * m_Output->GetUnitSize() : 0);
        Deref(pnAlignment) = 1;
    });
}

STDMETHODIMP CMediaObject::Flush()
{
    return Locked([&] { Reset(); });
}

STDMETHODIMP CMediaObject::Discontinuity(DWORD nStream)
{
    return OnStream(nStream, [&] {
        // Moving the run into a local ends it even if draining throws. What it still held goes to
        // m_Ready, and the next input opens a new run.
        if (const std::unique_ptr<CCodecRun> pRun = std::move(m_pRun))
            pRun->Drain();
    });
}

STDMETHODIMP CMediaObject::GetInputStatus(DWORD nStream, DWORD* pnFlags)
{
    // Input is welcome at any time, because finished packets wait in a queue that has no limit
    // here.
    return OnStream(nStream, [&] { Deref(pnFlags) = DMO_INPUT_STATUSF_ACCEPT_DATA; });
}

STDMETHODIMP CMediaObject::ProcessInput(DWORD nStream, IMediaBuffer* pBuffer, DWORD nFlags, REFERENCE_TIME nTime,
                                        REFERENCE_TIME nLength)
{
    return OnStream(nStream, [&] {
        // A wrapper whose output leads nowhere never sets an output type; that must not fail the other streams.
        if (!m_Output)
            return S_FALSE;
        if (IsFaultAsked(m_Clsid, EFaultStage::Stream))
            return E_FAIL;
        // Opened this late because both formats are needed, and again after each discontinuity or
        // reset.
        if (!m_pRun)
            m_pRun =
                GetCodec().Open(Require(m_Input), *m_Output, [this](CPacket p) { m_Ready.push_back(std::move(p)); });

        BYTE* pBytes = nullptr;
        DWORD nSize = 0;
        ThrowIfFailed(Deref(pBuffer).GetBufferAndLength(&pBytes, &nSize));
        CPacket pPacket = m_Input->bDecoded ? m_Decoded.NewPacket({pBytes, nSize}) : NewPacket({pBytes, nSize});
        // A missing time becomes AV_NOPTS_VALUE, the same mark by which Fill recognises a packet
        // without one.
        pPacket->pts = nFlags & DMO_INPUT_DATA_BUFFERF_TIME ? nTime : AV_NOPTS_VALUE;
        pPacket->duration = nFlags & DMO_INPUT_DATA_BUFFERF_TIMELENGTH ? nLength : 0;
        if (nSize > 0)
            m_pRun->Process(std::move(pPacket));
        return S_OK;
    });
}

STDMETHODIMP CMediaObject::ProcessOutput(DWORD, DWORD nBuffers, DMO_OUTPUT_DATA_BUFFER* pBuffers, DWORD* pnStatus)
{
    return Locked([&] {
        if (nBuffers != 1)
            return E_INVALIDARG;
        DMO_OUTPUT_DATA_BUFFER& output = Deref(pBuffers);
        Deref(pnStatus) = output.dwStatus = 0;
        // A caller that gives no buffer wants the output thrown away, so the whole queue goes and
        // the answer is S_FALSE.
        if (!output.pBuffer)
            m_Ready.clear();
        if (m_Ready.empty())
            return S_FALSE;

        // The packet is removed only after it has been copied; if Fill throws, it stays first in
        // the queue.
        Fill(output, *m_Ready.front());
        m_Ready.pop_front();
        // Asks the caller to come again: three waiting packets take three calls, and the first two
        // carry this flag.
        if (!m_Ready.empty())
            output.dwStatus |= DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
        return S_OK;
    });
}

STDMETHODIMP CMediaObject::Lock(LONG bLock)
{
    // This is the lock that Locked takes, so calls from other threads wait until the caller
    // releases it.
    bLock ? GetRootLock().lock() : GetRootLock().unlock();
    return S_OK;
}

void CMediaObject::HandOutType(const SStreamFormat& format, DMO_MEDIA_TYPE& type) const
{
    // Detach gives up the format block, and the copy passes its pointer on, so the receiver has to
    // free it.
    const AM_MEDIA_TYPE handed = ToMediaType(format, m_Vendor).Detach();
    std::memcpy(&type, &handed, sizeof type);
}

void CMediaObject::Reset() noexcept
{
    // The run's callback appends to m_Ready, so the run goes first and nothing from it can remain
    // in the queue.
    m_pRun.reset();
    m_Ready.clear();
}
