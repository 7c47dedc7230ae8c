// The Media Detector route on streams that no generated file has, and the vendor that it finds on its way.
#include "qtranscoder/QCodecVendor.h"
#include "qtranscoder/QTranscodeUtils.h"
#include "qtranscoder/external/Aricent.h"
#include "qtranscoder/external/Dicas.h"
#include "tests/windows/fakes/Fakes.h"
#include "tests/windows/fileinfo/Description.h"
#include "tests/windows/support/Files.h"

#include <dmodshow.h>
#include <gmock/gmock.h>
#include <qedit.h>

namespace {

struct SStream {
    CMediaType type;
    double fSeconds = 0;
    double fFramerate = 0;
    HRESULT hrType = S_OK;
};

SStream Video(LONG nWidth, LONG nHeight, DWORD nBitrate, double fSeconds, REFGUID format = FORMAT_VideoInfo)
{
    SStream stream{{MEDIATYPE_Video, GUID_NULL}, fSeconds, 25};
    auto& header = stream.type.NewFormat<VIDEOINFOHEADER>(format);
    header.bmiHeader.biWidth = nWidth;
    header.bmiHeader.biHeight = nHeight;
    header.dwBitRate = nBitrate;
    return stream;
}

// 16-bit samples at 8 kHz.
SStream Audio(DWORD nBytesPerSecond, double fSeconds, WORD nChannels = 2)
{
    SStream stream{{MEDIATYPE_Audio, GUID_NULL}, fSeconds};
    stream.type.NewFormat<WAVEFORMATEX>(FORMAT_WaveFormatEx) = {
        WAVE_FORMAT_PCM, nChannels, 8000, nBytesPerSecond, static_cast<WORD>(2 * nChannels), 16, 0};
    return stream;
}

struct SDetectorPlan {
    std::vector<SStream> streams;
    HRESULT hrFilter = S_OK;
    CTexts openings;
};

class CFakeDetector : public CComObjectRoot, public IMediaDet {
public:
    explicit CFakeDetector(SDetectorPlan* pPlan) : m_Plan(*pPlan) {}

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<IMediaDet>(this, riid, ppv); }

    STDMETHODIMP put_Filter(IUnknown* pFilter) override
    {
        m_Plan.openings.push_back(CComPtr(pFilter).As<IFakeLabel>()->GetLabel());
        return m_Plan.hrFilter;
    }
    STDMETHODIMP put_Filename(BSTR) override
    {
        m_Plan.openings.emplace_back("by name");
        return S_OK;
    }
    STDMETHODIMP get_OutputStreams(LONG* pn) override { return Answer(pn, static_cast<LONG>(m_Plan.streams.size())); }
    STDMETHODIMP put_CurrentStream(LONG n) override { return Answer(&m_pStream, &m_Plan.streams.at(n)); }
    STDMETHODIMP get_StreamLength(double* pf) override { return Answer(pf, m_pStream->fSeconds); }
    STDMETHODIMP get_FrameRate(double* pf) override { return Answer(pf, m_pStream->fFramerate); }
    STDMETHODIMP get_StreamMediaType(AM_MEDIA_TYPE* pType) override
    {
        return FAILED(m_pStream->hrType) ? m_pStream->hrType : Answer(pType, CMediaType(m_pStream->type).Detach());
    }

    STDMETHODIMP get_Filter(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP get_CurrentStream(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_StreamType(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP get_StreamTypeB(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Filename(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetBitmapBits(double, LONG*, char*, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP WriteBitmapBits(double, LONG, LONG, BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetSampleGrabber(ISampleGrabber**) override { return E_NOTIMPL; }
    STDMETHODIMP EnterBitmapGrabMode(double) override { return E_NOTIMPL; }

private:
    template <class Value>
    static HRESULT Answer(Value* pOut, Value value)
    {
        *pOut = value;
        return S_OK;
    }

    SDetectorPlan& m_Plan;
    SStream* m_pStream = nullptr;
};

class DetectorRoute : public testing::Test {
protected:
    void SetUp() override { g_strCodecName.Set({}); }

    std::wstring Describe(const std::wstring& strName, std::vector<SStream> streams)
    {
        m_Plan.streams = std::move(streams);
        m_Plan.openings.clear();
        return Summarise(CQTranscodeUtils::GetFileInfoUsingMediaDetector(m_Directory.Write(strName)));
    }

    CComApartment m_Apartment;
    CScratchDirectory m_Directory;
    SDetectorPlan m_Plan;
    CFakeClass m_Detector{CLSID_MediaDet, CComClassFactory::For<CFakeDetector>(&m_Plan)};
    CFakeClasses m_Classes;
};

TEST_F(DetectorRoute, CountsAllStreamsAndMeasuresTheFirstOfEachKind)
{
    const SStream text{{MEDIATYPE_Text, GUID_NULL}, 99};
    EXPECT_EQ(Describe(L"a.avi", {text, Audio(4000, 7), Video(64, -48, 900, 5), Video(32, 24, 100, 9), Audio(1, 9)}),
              L"Video video/avi Duration=7 Width=64 Height=48 Bitrate=900 Framerate=25 VideoStreamCount=2 "
              L"AudioStreamCount=2");
    EXPECT_EQ(Describe(L"a.avi", {Audio(0, 0)}),
              L"Audio video/avi Bitrate=256000 SamplingFrequency=8000 AudioStreamCount=1");
    EXPECT_EQ(Describe(L"a.avi", {text}), L"no item");
    EXPECT_EQ(Describe(L"a.avi", {Audio(1, 1), {.type = {}, .hrType = E_FAIL}}), L"no item");
}

TEST_F(DetectorRoute, CountsEveryChannelInABitrateThatTheFormatLeavesOut)
{
    const std::pair<WORD, const wchar_t*> cases[] = {
        {1, L"Audio video/avi Bitrate=128000 SamplingFrequency=8000 AudioStreamCount=1"},
        {6, L"Audio video/avi Bitrate=768000 SamplingFrequency=8000 AudioStreamCount=1"},
        {0, L"Audio video/avi SamplingFrequency=8000 AudioStreamCount=1"},
    };
    for (const auto& [nChannels, pszExpected] : cases)
        EXPECT_EQ(Describe(L"a.avi", {Audio(0, 0, nChannels)}), pszExpected) << nChannels;
}

TEST_F(DetectorRoute, SkipsAFormatThatItCannotRead)
{
    SStream cutShort = Video(64, 48, 900, 5);
    --cutShort.type.cbFormat;
    for (const SStream& video : {cutShort, Video(64, 48, 900, 5, FORMAT_VideoInfo2)}) {
        EXPECT_EQ(Describe(L"a.avi", {video, Audio(4000, 2)}),
                  L"Video video/avi Duration=5 Framerate=25 VideoStreamCount=1 AudioStreamCount=1");
    }
}

TEST_F(DetectorRoute, ClassAndTypeFollowTheContent)
{
    const SStream audio = Audio(4000, 2);
    const SStream video = Video(64, 48, 900, 2);
    const std::tuple<const wchar_t*, SStream, std::wstring> cases[] = {
        {L"a.mp4", audio, L"Audio audio/mp4 "},
        {L"a.m4a", video, L"Video audio/mp4 "},
        {L"a.rv", audio, L"Audio audio/x-pn-realaudio "},
        {L"a.rm", audio, L"Audio audio/x-pn-realaudio "},
        {L"a.ram", video, L"Video video/vnd.rn-realvideo "},
        {L"a.oga", video, L"Video video/ogg "},
        {L"a.ogv", audio, L"Audio video/ogg "},
        {L"a.xyz", video, L"Video application/octet-stream "},
        {L"a.mpg", audio, L"no item"},
        {L"a.vob", audio, L"no item"},
    };
    for (const auto& [pszName, stream, strStart] : cases)
        EXPECT_EQ(Describe(pszName, {stream}).substr(0, strStart.size()), strStart) << pszName;
}

TEST_F(DetectorRoute, ProbesForTheVendorOnEveryCall)
{
    const auto vendorWith = [&](const SFake& wrapper) {
        m_Classes.InstallFilter(CLSID_DMOWrapperFilter, wrapper);
        Describe(L"a.avi", {});
        m_Classes.Uninstall(CLSID_DMOWrapperFilter);
        return g_strCodecName.Get();
    };
    const SFake mute{.strLabel = "wrapper", .lacks = {__uuidof(IDMOWrapperFilter)}};
    EXPECT_EQ(vendorWith(mute), L"");
    EXPECT_EQ(vendorWith({.strLabel = "wrapper"}), L"Aricent");
    EXPECT_EQ(vendorWith(mute), L"Aricent");
    EXPECT_EQ(vendorWith({.strLabel = "wrapper", .refused = {"Init"}}), L"Dicas");
}

TEST_F(DetectorRoute, ReadsByNameWhenTheVendorsSourceIsOfNoUse)
{
    const auto openingsWith = [&](const SFake& source, const wchar_t* pszName, bool bNamesCodec) {
        m_Classes.InstallFilter(CLSID_DicasMP4Reader, source);
        const std::wstring strSummary = Describe(pszName, {Audio(4000, 2)});
        m_Classes.Uninstall(CLSID_DicasMP4Reader);
        EXPECT_THAT(strSummary, testing::HasSubstr(L"Duration=2"));
        EXPECT_EQ(strSummary.find(L"Codec=aac") != std::wstring::npos, bNamesCodec) << strSummary;
        return m_Plan.openings;
    };
    const SFake reader{.strLabel = "reader", .outputs = {{L"Audio", {MEDIATYPE_Audio, MEDIASUBTYPE_DicasAAC}}}};
    SFake refusing = reader;
    refusing.refused = {"Load"};

    EXPECT_EQ(openingsWith(reader, L"a.3GPP", true), CTexts{"reader"});
    EXPECT_EQ(openingsWith(reader, L"a.m4a", false), CTexts{"by name"});
    EXPECT_EQ(openingsWith(refusing, L"a.mp4", false), CTexts{"by name"});
    m_Plan.hrFilter = E_FAIL;
    EXPECT_EQ(openingsWith(reader, L"a.mp4", false), (CTexts{"reader", "by name"}));
}

TEST(CodecNames, FollowTheOrderOfTheCurrentVendorsList)
{
    const auto video = [](REFGUID subType) { return SFakePin{L"Video", {MEDIATYPE_Video, subType}}; };
    const SFake plan{.strLabel = "source",
                     .outputs = {video(MEDIASUBTYPE_DicasH263),
                                 video(MEDIASUBTYPE_DicasAVC),
                                 video(MEDIASUBTYPE_AricentMPEG4VideoB),
                                 {L"Audio", {MEDIATYPE_Audio, MEDIASUBTYPE_DicasAMR}}}};
    const auto namesFor = [](const wchar_t* pszVendor, const SFake& source) {
        g_strCodecName.Set(pszVendor);
        const auto pSource = MakeFakeFilter(source).As<IFileSourceFilter>();
        return CQTranscodeUtils::GetCodecString(pSource, true) + L"/"
               + CQTranscodeUtils::GetCodecString(pSource, false);
    };
    EXPECT_EQ(namesFor(L"dicas", plan), L"avc/amr");
    EXPECT_EQ(namesFor(L"Aricent", plan), L"mpeg-4/");
    EXPECT_EQ(namesFor(L"", plan), L"/");
    EXPECT_EQ(namesFor(L"Dicas", {.strLabel = "source", .outputs = plan.outputs, .refused = {"EnumPins"}}), L"/");
}

} // namespace
