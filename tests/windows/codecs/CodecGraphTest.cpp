// The codec stand-ins as any DirectShow application meets them.
#include "qtranscoder/external/Dicas.h"
#include "qtranscoder/external/WindowsFilters.h"
#include "standins/filter/Filter.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/Files.h"

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;

// A file source whose reads can be made to fail from a position on.
class CFailingSource : public CFilter {
public:
    explicit CFailingSource(std::string bytes) : CFilter(GUID_NULL), m_Pin(AddPin<CReaderPin>(*this, std::move(bytes)))
    {
    }

    // Takes effect on the next read, so a built graph can be run again with another outcome. S_OK,
    // the initial value, makes every read succeed.
    void FailFromTheMiddle(HRESULT hr) { m_Pin.m_hrFromTheMiddle = hr; }

private:
    class CReaderPin : public CPinWith<IAsyncReader> {
    public:
        CReaderPin(CFilter& filter, std::string bytes)
            : CPinWith(filter, PINDIR_OUTPUT, L"Output"), m_Bytes(std::move(bytes))
        {
        }

        // Offers the one stream type whatever the caller proposes. The peer is attached before it
        // is asked, so that it can already read through this pin while it decides on the
        // connection.
        STDMETHODIMP Connect(IPin* pPeer, const AM_MEDIA_TYPE*) override
        {
            const CMediaType type(MEDIATYPE_Stream, GUID_NULL);
            Attach(pPeer, type);
            return pPeer->ReceiveConnection(this, &type);
        }

        STDMETHODIMP SyncRead(LONGLONG nPosition, LONG nLength, BYTE* pBuffer) override
        {
            // The bytes are copied even when the read is then reported as failed, so only the
            // returned code tells the reader that something is wrong.
            m_Bytes.copy(reinterpret_cast<char*>(pBuffer), nLength, static_cast<size_t>(nPosition));
            // The start of the read decides. EndlessSilence is 1,000,024 bytes long, so a read at
            // 500,012 still succeeds and one at 500,013 gets the chosen code.
            return nPosition > std::ssize(m_Bytes) / 2 ? m_hrFromTheMiddle.load() : S_OK;
        }

        STDMETHODIMP Length(LONGLONG* pnTotal, LONGLONG* pnAvailable) override
        {
            *pnTotal = *pnAvailable = std::ssize(m_Bytes);
            return S_OK;
        }

        STDMETHODIMP RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override
        {
            // Together with the refusals below, this leaves SyncRead as the only way to get at the
            // bytes.
            return E_NOTIMPL;
        }
        STDMETHODIMP Request(IMediaSample*, DWORD_PTR) override { return E_NOTIMPL; }
        STDMETHODIMP WaitForNext(DWORD, IMediaSample**, DWORD_PTR*) override { return E_NOTIMPL; }
        STDMETHODIMP SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
        STDMETHODIMP BeginFlush() override { return S_OK; }
        STDMETHODIMP EndFlush() override { return S_OK; }

        // Atomic because the test sets it while reads may come from a thread of the graph.
        std::atomic<HRESULT> m_hrFromTheMiddle = S_OK;

    private:
        bool Accepts(const CMediaType&) override { return true; }

        const std::string m_Bytes;
    };

    CReaderPin& m_Pin;
};

// Sun audio, mono at 8 kHz, whose header leaves the length open: only a failed read can tell that some is missing.
std::string EndlessSilence()
{
    // The length 24 is given because the header contains zero bytes, at the first of which a plain
    // C string would end.
    return std::string(".snd\0\0\0\x18\xFF\xFF\xFF\xFF\0\0\0\3\0\0\x1F\x40\0\0\0\1", 24) + std::string(1'000'000, '\0');
}

// Builds a chain of source, splitter, encoder, multiplexer and writer, in two steps so that a test
// can configure the encoder between them. BuildUpTo must come first, since BuildTheRest continues
// from m_pEncoder.
class CodecGraph : public testing::Test {
protected:
    // Leaves the encoder's output free, so that it can still be set.
    void BuildUpTo(REFCLSID encoder, REFCLSID splitter, std::string bytes)
    {
        m_pSource = CComObject<CFailingSource>::Create(std::move(bytes));
        ThrowIfFailed(m_pGraph->AddFilter(m_pSource, nullptr));
        m_pEncoder = Append(Append(m_pSource, splitter), encoder);
    }

    void BuildTheRest()
    {
        const auto pWriter = Append(Append(m_pEncoder, CLSID_DicasMultiplexer), CLSID_DicasMP4Writer);
        ThrowIfFailed(pWriter.As<IFileSinkFilter>()->SetFileName(m_strOutput.c_str(), nullptr));
    }

    // Returns EC_COMPLETE or EC_ERRORABORT and passes over other events. There is no time limit:
    // the loop goes on until one of the two arrives.
    long RunToTheEnd()
    {
        long nEvent = 0;
        ThrowIfFailed(m_pGraph.As<IMediaControl>()->Run());
        // Under Wine WaitForCompletion would answer from the run before, and GetEvent does not wait.
        for (LONG_PTR nParameter = 0; nEvent != EC_COMPLETE && nEvent != EC_ERRORABORT;) {
            if (FAILED(m_pGraph.As<IMediaEvent>()->GetEvent(&nEvent, &nParameter, &nParameter, 0)))
                Sleep(10);
        }
        // Done after an error too, so that the next run starts from a stopped graph.
        ThrowIfFailed(m_pGraph.As<IMediaControl>()->Stop());
        return nEvent;
    }

    // The filter must have a pin of that direction, because the result of the search is
    // dereferenced unchecked.
    static CComPtr<IPin> FirstPin(const CComPtr<IBaseFilter>& pFilter, PIN_DIRECTION direction)
    {
        const auto pins = Drain<IPin>(pFilter.Read(&IBaseFilter::EnumPins));
        return *std::ranges::find(pins, direction, [](const auto& pPin) { return pPin.Read(&IPin::QueryDirection); });
    }

    // A filter has to be in the graph before its pins can be connected. IGraphBuilder::Connect may
    // put other filters in between, such as a decoder between splitter and encoder. The output pin
    // of pLast is looked up only now, since a splitter may create its outputs when its input is
    // connected.
    CComPtr<IBaseFilter> Append(const CComPtr<IBaseFilter>& pLast, REFCLSID clsid)
    {
        auto pFilter = CComPtr<IBaseFilter>::Create(clsid);
        ThrowIfFailed(m_pGraph->AddFilter(pFilter, nullptr));
        ThrowIfFailed(m_pGraph->Connect(FirstPin(pLast, PINDIR_OUTPUT), FirstPin(pFilter, PINDIR_INPUT)));
        return pFilter;
    }

    // Declared first, so that COM is joined before the graph is created and left only after the
    // pointers below are released.
    CComApartment m_Apartment;
    CScratchDirectory m_Scratch;
    const std::wstring m_strOutput = m_Scratch / L"out.mp4";
    CComPtr<IGraphBuilder> m_pGraph = CComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
    CComPtr<CComObject<CFailingSource>> m_pSource;
    CComPtr<IBaseFilter> m_pEncoder;
};

TEST_F(CodecGraph, RunsAgainToTheSameFileAndLeavesNoObject)
{
    BuildUpTo(CLSID_DicasMPEG4VideoEncoder, CLSID_AviSplitter, ReadFileBytes(QT_SAMPLE_CLIP));
    BuildTheRest();
    ASSERT_EQ(RunToTheEnd(), EC_COMPLETE);
    const std::string first = ReadFileBytes(m_strOutput);
    ASSERT_THAT(first, HasSubstr("moov"));
    ASSERT_EQ(RunToTheEnd(), EC_COMPLETE);
    // Compared as a bool, which keeps the bytes of both files out of a failure message.
    EXPECT_TRUE(ReadFileBytes(m_strOutput) == first);

    const FARPROC pfnExport = GetProcAddress(GetModuleHandleW(L"QCodecs.dll"), "DllCanUnloadNow");
    const auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(pfnExport));
    // The encoder is still held here; without this answer the S_OK below would prove little.
    EXPECT_EQ(canUnload(), S_FALSE);
    // The graph holds its filters as well, so both references have to go before the DLL can be
    // free of objects.
    m_pEncoder.Reset();
    m_pGraph.Reset();
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(CodecGraph, AFailedOrShortReadIsNotTheEndOfTheStream)
{
    BuildUpTo(CLSID_DicasAudioEncoder, CLSID_WaveParser, EndlessSilence());
    BuildTheRest();
    EXPECT_EQ(RunToTheEnd(), EC_COMPLETE);
    // S_FALSE is a success code, so a reader that tests only with FAILED would take the short read
    // for a good one. The run before the loop shows that the same graph completes when no read
    // fails.
    for (const HRESULT hrRead : {HRESULT_FROM_WIN32(ERROR_CRC), S_FALSE}) {
        m_pSource->FailFromTheMiddle(hrRead);
        EXPECT_EQ(RunToTheEnd(), EC_ERRORABORT) << hrRead;
    }
}

TEST_F(CodecGraph, ProfileAndLevelReachTheFile)
{
    BuildUpTo(CLSID_DicasH264Encoder, CLSID_AviSplitter, ReadFileBytes(QT_SAMPLE_CLIP));
    // Set while the output is unconnected. 0x64 and 41, which is 0x29, come back below as the
    // second and fourth bytes after "avcC".
    ASSERT_EQ(m_pEncoder.As<IDicasAVCEncoder>()->SetProfileLevel(0x640000 | 41), S_OK);
    BuildTheRest();
    ASSERT_EQ(RunToTheEnd(), EC_COMPLETE);
    EXPECT_NE(ReadFileBytes(m_strOutput).find(std::string("avcC\1\x64\0\x29", 8)), std::string::npos);
}

TEST_F(CodecGraph, ASizeSetAfterTheOutputWasAgreedFailsTheStartAndTheGraphStillEnds)
{
    BuildUpTo(CLSID_DicasH264Encoder, CLSID_AviSplitter, ReadFileBytes(QT_SAMPLE_CLIP));
    BuildTheRest();
    // The setter accepts the size although the output is connected; the disagreement surfaces in
    // Run. The test then returns without Stop, so the fixture's teardown has to cope with a graph
    // that failed to start.
    ASSERT_EQ(m_pEncoder.As<IDicasVideoFrameSize>()->SetOutputSize(64, 48), S_OK);
    EXPECT_EQ(m_pGraph.As<IMediaControl>()->Run(), VFW_E_INVALIDMEDIATYPE);
}

} // namespace
