/*
 * Plays a container file through one output pin for each stream. Open makes the demuxer and the
 * pins, OnRun starts a thread that reads packets and passes them to the pins by stream index, and
 * OnStop ends that thread. The byte source outlives a run, while the demuxer is dropped on stop
 * and made anew for the next one. A file reader opens its source by path, a splitter when its
 * input pin is connected.
 */
#include "standins/codecs/Reader.h"

#include "platform/WideString.h"
#include "standins/codecs/File.h"
#include "standins/codecs/PacketSample.h"
#include "standins/filter/QueuedOutputPin.h"

#include <algorithm>

namespace {

class CAsyncSource : public CByteSource {
public:
    explicit CAsyncSource(CComPtr<IAsyncReader> pReader) : m_pReader(std::move(pReader))
    {
        LONGLONG nAvailable = 0;
        ThrowIfFailed(m_pReader->Length(&m_nSize, &nAvailable));
    }

    int64_t GetSize() const override { return m_nSize; }

    void Read(int64_t nPosition, std::span<uint8_t> buffer) override
    {
        // SyncRead reports a short read with a success code other than S_OK. Treating that as an
        // error means that a normal return has filled the whole buffer.
        if (ThrowIfFailed(m_pReader->SyncRead(nPosition, static_cast<LONG>(buffer.size()), buffer.data())) != S_OK)
            ThrowComError(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    }

private:
    CComPtr<IAsyncReader> m_pReader;
    LONGLONG m_nSize = 0;
};

} // namespace

class CReader::CStreamPin : public CQueuedOutputPin {
public:
    CStreamPin(CReader& reader, const CDemuxer::SStream& stream)
        : CQueuedOutputPin(reader, Format(L"%s %d", stream.format.IsVideo() ? L"Video" : L"Audio", stream.nIndex)),
          m_Offer(ToMediaType(stream.format, reader.m_Vendor)), m_nIndex(stream.nIndex), m_nDuration(stream.nDuration)
    {
    }

    int GetIndex() const noexcept { return m_nIndex; }

private:
    std::vector<CMediaType> Offers() override { return {m_Offer}; }
    REFERENCE_TIME Duration() override { return m_nDuration; }
    REFERENCE_TIME Position() override { return 0; }

    const CMediaType m_Offer;
    const int m_nIndex;
    const REFERENCE_TIME m_nDuration;
};

CReader::CReader(const SIdentity& identity, const SReadable& readable)
    : CFilter(identity.clsid), m_Vendor(identity.vendor), m_Readable(readable)
{
}

void CReader::Open(std::unique_ptr<CByteSource> pSource)
{
    auto pDemuxer = std::make_unique<CDemuxer>(*pSource, m_Readable.pszContainers);
    const std::vector<CDemuxer::SStream> streams = pDemuxer->GetStreams();
    // One refused stream is enough to refuse the file. The test for AV_CODEC_ID_NONE comes first
    // because a stream of unknown codec would otherwise match a reader that refuses nothing.
    const auto isRefused = [&](const CDemuxer::SStream& stream) {
        return m_Readable.refusedCodec != AV_CODEC_ID_NONE && stream.format.codec == m_Readable.refusedCodec;
    };
    if (streams.empty() || std::ranges::any_of(streams, isRefused))
        ThrowComError(VFW_E_UNSUPPORTED_STREAM);

    for (const CDemuxer::SStream& stream : streams)
        m_Outputs.push_back(&AddPin<CStreamPin>(*this, stream));
    // The demuxer was built on the source object itself, which stays where it is when the pointer
    // to it moves.
    m_pSource = std::move(pSource);
    m_pDemuxer = std::move(pDemuxer);
}

void CReader::Close() noexcept
{
    // The peer is disconnected first, while the pin still knows it.
    for (CStreamPin* pPin : std::exchange(m_Outputs, {})) {
        if (IPin* pPeer = pPin->GetPeer())
            pPeer->Disconnect();
        pPin->Disconnect();
        RetirePin(*pPin);
    }
    // The demuxer goes before the source that it reads from.
    m_pDemuxer.reset();
    m_pSource.reset();
}

void CReader::OnRun()
{
    // The empty update changes no data; it makes WaitUntilRunning look at the filter's state
    // again. After a pause this is all that is needed, as the thread still exists.
    m_StateChange.Update([] {});
    if (m_Thread || !m_pSource)
        return;

    // After a stop the demuxer is gone, and a new one begins the file afresh.
    if (!m_pDemuxer)
        m_pDemuxer = std::make_unique<CDemuxer>(*m_pSource, m_Readable.pszContainers);
    std::map<int, CStreamPin*> wanted;
    for (CStreamPin* pPin : m_Outputs) {
        if (pPin->IsConnected())
            wanted[pPin->GetIndex()] = pPin;
    }
    m_Thread.emplace([this, wanted] {
        if (const HRESULT hr = ComCall([&] { Play(wanted); }); FAILED(hr))
            Fail(hr);
    });
}

void CReader::OnStop() noexcept
{
    if (!m_Thread)
        return;
    // The order matters: first a read in progress is broken off, then a thread waiting out a pause
    // is woken, and only when the thread is gone may the demuxer that it uses be destroyed.
    m_pDemuxer->Interrupt();
    m_StateChange.Update([] {});
    m_Thread.reset();
    m_pDemuxer.reset();
}

// False when the filter was stopped instead.
bool CReader::WaitUntilRunning()
{
    const std::scoped_lock lock(m_StateChange);
    m_StateChange.WaitUntil([&] { return IsRunning() || IsStopped(); });
    return !IsStopped();
}

void CReader::Play(std::map<int, CStreamPin*> wanted)
{
    std::vector<int> indexes(wanted.size());
    std::ranges::transform(wanted, indexes.begin(), [](const auto& entry) { return entry.first; });
    m_pDemuxer->Start(indexes);

    // The map holds the streams that still want data, so reading ends early when the last of them
    // has dropped out.
    while (!wanted.empty()) {
        if (!WaitUntilRunning())
            return;
        CPacket pPacket = m_pDemuxer->Read();
        if (!pPacket)
            break;
        const auto stream = wanted.find(pPacket->stream_index);
        // A success code other than S_OK means that the receiver wants no more. The stream is then
        // dropped and gets no end of stream below. Packets of unconnected streams are passed over.
        if (stream != wanted.end() && ThrowIfFailed(stream->second->Deliver(ToSample(std::move(pPacket)))) != S_OK)
            wanted.erase(stream);
    }
    for (const auto& [nIndex, pPin] : wanted)
        ThrowIfFailed(pPin->DeliverEndOfStream());
}

STDMETHODIMP CFileReader::Load(LPCOLESTR pszPath, const AM_MEDIA_TYPE*)
{
    return Locked([&] {
        // One reader takes one file. The path is stored after Open has succeeded, so a failed load
        // does not block another attempt.
        if (!m_strPath.empty())
            return E_UNEXPECTED;
        Open(std::make_unique<CInputFile>(&Deref(pszPath)));
        m_strPath = pszPath;
        return S_OK;
    });
}

STDMETHODIMP CFileReader::GetCurFile(LPOLESTR* ppszPath, AM_MEDIA_TYPE* pType)
{
    return Locked([&] { return HandOutFileName(m_strPath, ppszPath, pType); });
}

class CSplitter::CPullPin : public CInputPin {
public:
    explicit CPullPin(CSplitter& splitter) : CInputPin(splitter, L"Input"), m_Splitter(splitter) {}

private:
    bool Accepts(const CMediaType& type) override { return type.majortype == MEDIATYPE_Stream; }
    // The output pins come into being here and go again when the input is disconnected.
    void OnConnected() override { m_Splitter.Open(std::make_unique<CAsyncSource>(GetPeer().As<IAsyncReader>())); }
    void OnDisconnected() noexcept override { m_Splitter.Close(); }

    CSplitter& m_Splitter;
};

CSplitter::CSplitter(const SIdentity& identity, const SReadable& readable) : CReader(identity, readable)
{
    AddPin<CPullPin>(*this);
}
