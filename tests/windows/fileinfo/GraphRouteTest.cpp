// The order of the routes, and the graph route with filters that no generated file brings about.
#include "qtranscoder/QCodecVendor.h"
#include "qtranscoder/QTranscodeUtils.h"
#include "qtranscoder/external/CodecNameSource.h"
#include "qtranscoder/external/Dicas.h"
#include "standins/filter/Seeking.h"
#include "tests/windows/fakes/Fakes.h"
#include "tests/windows/fileinfo/Description.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/support/LogCapture.h"

#include <gmock/gmock.h>
#include <qedit.h>

namespace {

// A graph that tells no time per frame. Its picture lasts 4 seconds or 50 frames, and its sound, which counts once the
// audio renderer is in the graph, 6 seconds.
class CFrameCountingGraph : public CComObjectRoot, public CSeeking {
public:
    HRESULT FinalConstruct()
    {
        return CoCreateInstance(CLSID_FilterGraphNoThread, GetControllingUnknown(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                m_pInner.PutVoid());
    }
    void FinalRelease() { m_pInner.Reset(); }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        const HRESULT hr = QueryAmong<IMediaSeeking>(this, riid, ppv);
        return SUCCEEDED(hr) ? hr : m_pInner->QueryInterface(riid, ppv);
    }

    STDMETHODIMP IsFormatSupported(const GUID*) override { return S_OK; }
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override
    {
        m_bFrames = *pFormat == TIME_FORMAT_FRAME;
        return S_OK;
    }

private:
    REFERENCE_TIME Duration() override
    {
        if (m_bFrames)
            return 50;
        CComPtr<IBaseFilter> pRenderer;
        const bool bSound = SUCCEEDED(m_pInner.As<IFilterGraph>()->FindFilterByName(L"AudioRenderer", pRenderer.Put()));
        return bSound ? 60'000'000 : 40'000'000;
    }
    REFERENCE_TIME Position() override { return 0; }

    CComPtr<IUnknown> m_pInner;
    bool m_bFrames = false;
};

class CCodecNameMark : public CComObjectRoot, public ICodecNameSource {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<ICodecNameSource>(this, riid, ppv); }
};

class GraphRoute : public testing::Test {
protected:
    void SetUp() override
    {
        g_strCodecName.Set(kVendorDicas);
        m_Classes.InstallFilter(CLSID_VideoRendererDefault, {"screen", {m_Video}});
        m_Classes.InstallFilter(CLSID_DSoundRender, {"speaker", {m_Audio}});
    }

    std::wstring Describe(const std::vector<SFakePin>& outputs, bool bVendorsSource)
    {
        SFake source{.strLabel = "source", .outputs = outputs};
        if (bVendorsSource)
            source.query = [](REFIID riid, void** ppv) {
                return CComObject<CCodecNameMark>::CreateInstance(nullptr, riid, ppv);
            };
        CFakeClasses classes;
        classes.InstallFilter(CLSID_AsyncReader, source);
        return Summarise(CQTranscodeUtils::GetFileInfoUsingGraph(m_Directory.Write(L"a.mp4")));
    }

    const SFakePin m_Video{L"Video", {MEDIATYPE_Video, MEDIASUBTYPE_DicasAVC}};
    const SFakePin m_Audio{L"Audio", {MEDIATYPE_Audio, MEDIASUBTYPE_DicasAAC}};
    CComApartment m_Apartment;
    CScratchDirectory m_Directory;
    CFakeClass m_Graph{CLSID_FilterGraph, CComClassFactory::For<CFrameCountingGraph>()};
    CFakeClasses m_Classes;
};

TEST_F(GraphRoute, CountsFramesAndNamesTheCodecsOfAVendorsSource)
{
    EXPECT_EQ(Describe({m_Audio, m_Video, m_Video}, true),
              L"Video video/mp4 Duration=6 Framerate=12.5 Codec=avc VideoStreamCount=2 AudioStreamCount=1");
    EXPECT_EQ(Describe({m_Audio}, true), L"Audio audio/mp4 Duration=6 Codec=aac AudioStreamCount=1");
    EXPECT_EQ(Describe({m_Audio}, false), L"Audio audio/mp4 Duration=6 AudioStreamCount=1");
    EXPECT_EQ(Describe({{L"Text", {MEDIATYPE_Text, GUID_NULL}}}, true), L"no item");
}

TEST_F(GraphRoute, LogsAFailedPassAndKeepsWhatTheOtherFinds)
{
    const auto describeWithout = [&](REFCLSID renderer) {
        SetUp();
        m_Classes.Uninstall(renderer);
        const CFakeClass absent(renderer, REGDB_E_CLASSNOTREG);
        const CLogCapture log;
        std::wstring strSummary = Describe({m_Video, m_Audio}, false);
        EXPECT_THAT(log.Text(), testing::HasSubstr(L"errorcode"));
        return strSummary;
    };
    EXPECT_EQ(describeWithout(CLSID_VideoRendererDefault), L"Audio audio/mp4 Duration=6 AudioStreamCount=1");
    EXPECT_EQ(describeWithout(CLSID_DSoundRender), L"Video video/mp4 Duration=4 Framerate=12.5 VideoStreamCount=1");
}

TEST(RouteOrder, DependsOnTheExtensionAndSurvivesFailingRoutes)
{
    const CComApartment apartment;
    const CScratchDirectory directory;
    const CFakeClass noDetector(CLSID_MediaDet, REGDB_E_CLASSNOTREG);
    const CFakeClass noGraph(CLSID_FilterGraph, REGDB_E_CLASSNOTREG);
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a.avi", L"Video video/avi by MediaDetector by Graph"},
        {L"a.xyz", L" application/octet-stream by MediaDetector by Graph"},
        {L"a.tif", L"Image image/tiff by CKImage by Graph"},
        {L"a.jpg", L"Image image/jpeg by CKImage"},
    };
    for (const auto& [pszName, pszExpected] : cases) {
        const CLogCapture log;
        std::wstring strOutcome = Summarise(CQTranscodeUtils::GetFileInfo(directory.Write(pszName, "no media")));
        const std::wstring_view strTrace = L"CQTranscodeUtils::GetFileInfoUsing";
        for (const std::wstring& strLine : log.Lines()) {
            if (strLine.starts_with(strTrace))
                strOutcome += L" by " + strLine.substr(strTrace.size());
        }
        EXPECT_EQ(strOutcome, pszExpected);
        EXPECT_THAT(log.Text(), testing::Not(testing::HasSubstr(L"errorcode")));
    }
}

} // namespace
