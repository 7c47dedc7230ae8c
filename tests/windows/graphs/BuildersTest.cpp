#include "platform/WideString.h"
#include "qtranscoder/external/Aricent.h"
#include "qtranscoder/external/Dicas.h"
#include "qtranscoder/external/WindowsFilters.h"
#include "tests/windows/graphs/DicasSlots.h"
#include "tests/windows/graphs/GraphTest.h"

#include <dmodshow.h>

namespace {

using CBuilder = void (*)(const CGraphPtr&, const Graphs::CItemPtr&);

const CMediaType kAnyType;
const CMediaType kOther = FakeType(MEDIATYPE_Interleaved, 9);
const std::string kVideoInfo = "Let DirectShow auto select video decoder filter(s)";
const std::string kAudioInfo = "Let DirectShow auto select audio decoder filter(s)";
const std::string kNoVideoLine = "Missing video stream or unsupported format -> no video stream to file C:\\out.mp4";

CTexts operator+(CTexts left, const CTexts& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// A machine with fakes of Windows' filters and of both vendors' sets. A test replaces what it wants otherwise.
class Builders : public CGraphTest {
protected:
    Builders()
    {
        const std::vector<SFakePin> streams{{L"A", kRawAudio}, {L"V", kRawVideo}};
        const std::vector<SFakePin> file{{L"In", kFile}};
        Install(CLSID_AsyncReader, {"file", {}, {{L"Output", kFile}}});
        Install(CLSID_AviSplitter, {"avi", file, streams});
        Install(CLSID_MPEG1Splitter, {"mpeg1", file, streams});
        Install(CLSID_MPEG2Demultiplexer, {"mpeg2", file, streams});
        Install(CLSID_WaveParser, {"wave", file, {{L"A", kRawAudio}}});
        Install(CLSID_WMAsfReader, {"asf", {}, streams});
        Install(CLSID_WindowsMP3Decoder, Transform("mp3 decoder", kRawAudio, kRawAudio));
        InstallMP4({{L"V", kMPEG4}, {L"A", kAAC}});

        const std::vector<SFakePin> tracks{{L"1", kAnyType}, {L"2", kAnyType}, {L"3", kAnyType}};
        Install(CLSID_DicasAMRReader, {"amr", {}, {{L"A", kAMR}}});
        Install(CLSID_DicasMPEG4VideoDecoder, Transform("mpeg4 decoder", kMPEG4, kRawVideo));
        Install(CLSID_DicasH264Decoder, Transform("avc decoder", kAVC, kRawVideo));
        Install(CLSID_DicasAudioDecoder, Transform("aac decoder", kAAC, kRawAudio));
        Install(CLSID_DicasAMRDecoder, Transform("amr decoder", kAMR, kRawAudio));
        Install(CLSID_DicasMPEG4VideoEncoder, m_Slots.On(Transform("mpeg4", kRawVideo, kMPEG4)));
        Install(CLSID_DicasH264Encoder, m_Slots.On(Transform("avc", kRawVideo, kAVC)));
        Install(CLSID_DicasAudioEncoder, m_Slots.On(Transform("aac", kRawAudio, kAAC)));
        Install(CLSID_DicasMultiplexer, {"mux", tracks, {{L"Output", kFile}}});
        Install(CLSID_DicasMP4Writer, m_Slots.On({"writer", file}));

        Install(CLSID_AricentMP3Source, {"mp3", {}, {{L"A", kRawAudio}}});
        Install(CLSID_AricentVideoDecoderA, Transform("mpeg4 decoder", kMPEG4, kRawVideo));
        Install(CLSID_AricentVideoDecoderB, Transform("avc decoder", kAVC, kRawVideo));
        Install(CLSID_AricentAudioDecoder, Transform("aac decoder", kAAC, kRawAudio));
        InstallDMO(CLSID_EmuzedAMRDMO, Transform("amr dmo", kAMR, kRawAudio));
        InstallDMO(CLSID_EmuzedMPEG4EncoderDMO, Transform("mpeg4", kRawVideo, kMPEG4));
        InstallDMO(CLSID_EmuzedH264EncoderDMO, Transform("avc", kRawVideo, kAVC));
        InstallDMO(CLSID_EmuzedAACEncoderDMO, Transform("aac", kRawAudio, kAAC));
        Install(CLSID_EmuzedMultiplexer, {"mux", tracks});
    }

    void Install(REFCLSID clsid, SFake plan) { m_Classes.InstallFilter(clsid, Noted(std::move(plan))); }
    void InstallDMO(REFCLSID clsid, SFake plan) { m_Classes.InstallDMO(clsid, Noted(std::move(plan))); }

    void InstallMP4(const std::vector<SFakePin>& tracks)
    {
        Install(CLSID_DicasMP4Reader, {"dicas mp4", {}, tracks});
        Install(CLSID_AricentMP4Source, {"aricent mp4", {}, tracks});
    }

    // Into a new graph; returns its wiring.
    CTexts Build(CBuilder build, const SJob& job = {})
    {
        m_pItem = MakeItem(job);
        m_pNotes->clear();
        m_Slots.calls.clear();
        NewGraph();
        build(m_pGraph, m_pItem);
        return Wiring();
    }

    CTexts NotesOf(const std::string& strLabel) const
    {
        CTexts notes = *m_pNotes;
        std::erase_if(notes, [&](const std::string& str) { return !str.starts_with(strLabel + "."); });
        return notes;
    }

    std::string WorkTarget() const { return ToMultiByte(ToString(m_pItem.Read(&IQTranscodeItemInt::GetWorkTarget))); }

    CDicasSlots m_Slots{{"Size", "Rate", "Audio", "Writer"}};

private:
    SFake Noted(SFake plan) const
    {
        plan.pNotes = m_pNotes;
        return plan;
    }

    std::shared_ptr<CTexts> m_pNotes = std::make_shared<CTexts>();
    Graphs::CItemPtr m_pItem;
};

#define BUILDER(name) #name, Graphs::name

TEST_F(Builders, EachBuildsItsChainFromTheInputFileToTheWorkTarget)
{
    const auto video = [](const std::string& str) { return CTexts{str + ".V > mpeg4", str + ".A > aac"}; };
    const auto split = [](const std::string& str) { return CTexts{"file.Output > " + str}; };
    const auto decodeAudio = [](const std::string& str) {
        return CTexts{str + ".A > aac decoder", "aac decoder.Out > aac"};
    };
    const auto decode = [&](const std::string& str) {
        return decodeAudio(str) + CTexts{str + ".V > mpeg4 decoder", "mpeg4 decoder.Out > mpeg4"};
    };
    const CTexts dicasAAC{"aac.Out > mux", "mux.Output > writer"};
    const CTexts dicasMP4 = dicasAAC + CTexts{"mpeg4.Out > mux"};
    const CTexts aricentAAC{"aac.out0 > mux"};
    const CTexts aricentMP4 = aricentAAC + CTexts{"mpeg4.out0 > mux"};
    const struct {
        std::string strName;
        CBuilder build;
        CTexts wiring;
    } cases[] = {
        {BUILDER(DicasMP42MP4), decode("dicas mp4") + dicasMP4},
        {BUILDER(DicasAVI2MP4), split("avi") + video("avi") + dicasMP4},
        {BUILDER(DicasMPEG2MP4), split("mpeg1") + video("mpeg1") + dicasMP4},
        {BUILDER(DicasASF2MP4), video("asf") + dicasMP4},
        {BUILDER(DicasMP32AAC), split("mpeg1") + CTexts{"mpeg1.A > mp3 decoder", "mp3 decoder.Out > aac"} + dicasAAC},
        {BUILDER(DicasWAV2AAC), split("wave") + CTexts{"wave.A > aac"} + dicasAAC},
        {BUILDER(DicasMP42AAC), decodeAudio("dicas mp4") + dicasAAC},
        {BUILDER(DicasAMR2AAC), CTexts{"amr.A > amr decoder", "amr decoder.Out > aac"} + dicasAAC},
        {BUILDER(DicasASF2AAC), CTexts{"asf.A > aac"} + dicasAAC},
        {BUILDER(AricentMP42MP4), decode("aricent mp4") + aricentMP4},
        {BUILDER(AricentAVI2MP4), split("avi") + video("avi") + aricentMP4},
        {BUILDER(AricentMPEG2MP4), split("mpeg1") + video("mpeg1") + aricentMP4},
        {BUILDER(AricentASF2MP4), video("asf") + aricentMP4},
        {BUILDER(AricentMP32AAC), CTexts{"mp3.A > aac"} + aricentAAC},
        {BUILDER(AricentWAV2AAC), split("wave") + CTexts{"wave.A > aac"} + aricentAAC},
        {BUILDER(AricentMP42AAC), decodeAudio("aricent mp4") + aricentAAC},
        {BUILDER(AricentAMR2AAC), decodeAudio("aricent mp4") + aricentAAC},
        {BUILDER(AricentASF2AAC), CTexts{"asf.A > aac"} + aricentAAC},
    };
    for (const auto& [strName, build, wiring] : cases) {
        SCOPED_TRACE(strName);
        const std::string strQualified = "CQTranscodeGraphs::" + strName;
        EXPECT_THAT(Build(build), UnorderedElementsAreArray(wiring));
        EXPECT_EQ(LogWith("Filters in graph:").size(), 1U);
        const std::string strSource = wiring.front().substr(0, wiring.front().find('.'));
        EXPECT_THAT(NotesOf(strSource), ElementsAre(strSource + ".Load(C:\\in.media)"));

        if (strName.starts_with("Dicas")) {
            EXPECT_THAT(NotesOf("writer"), ElementsAre("writer.SetFileName(" + WorkTarget() + ", E436EB83/299E3B08)"));
            EXPECT_THAT(m_Slots.calls, Contains("Writer.4(0)"));
            EXPECT_THAT(LogWith("CQTranscodeGraphs::"), IsEmpty());
        } else {
            EXPECT_THAT(NotesOf("mux"), ElementsAre("mux.SetFileName(" + WorkTarget() + ")"));
            const CTexts traces = LogWith("CQTranscodeGraphs::");
            EXPECT_EQ(traces.at(0), strQualified);
            EXPECT_EQ(traces.back(), "CQTranscodeGraphs::Aricent" + strName.substr(strName.size() - 3) + "DownStream1");
        }
        EXPECT_THAT(FailureOf([&, build = build] { build(m_pGraph, nullptr); }),
                    ElementsAre("1010 " + strQualified, "via " + strQualified));
    }
}

TEST_F(Builders, TheUnknownBuildersRaiseTheGraphsOwnFailure)
{
    const std::pair<std::string, CBuilder> cases[] = {{BUILDER(DicasUnknown2MP4)},
                                                      {BUILDER(DicasUnknown2AAC)},
                                                      {BUILDER(AricentUnknown2MP4)},
                                                      {BUILDER(AricentUnknown2AAC)}};
    Install(CLSID_AsyncReader, {.strLabel = "file", .refused = {"Load"}});
    for (const auto& test : cases) {
        EXPECT_THAT(FailureOf([&] { Build(test.second); }),
                    ElementsAre("0x80070005 CQTranscodeGraphs::" + test.first, "via CQTranscodeGraphs::" + test.first));
    }
}

TEST_F(Builders, TheSecondCandidateFollowsTheFirstWithoutALineInTheLog)
{
    InstallMP4({{L"V", kAVC}, {L"A", kAMR}});
    const SJob job{.nFormat = EQTranscodeOutFormat_MPEG4_AVC};
    EXPECT_THAT(Build(Graphs::DicasMP42MP4, job), IsSupersetOf({"avc decoder.Out > avc", "amr decoder.Out > aac"}));
    EXPECT_THAT(LogWith("Let DirectShow"), IsEmpty());
    EXPECT_THAT(Build(Graphs::AricentMP42MP4, job), Contains("avc decoder.Out > avc"));
    EXPECT_THAT(LogWith(kVideoInfo), IsEmpty());
    EXPECT_THAT(LogWith("Filters in graph:"), ElementsAre(HasSubstr("\nEmuzed H.264 DMO Encoder")));

    EXPECT_THAT(Build(Graphs::AricentAMR2AAC),
                UnorderedElementsAre("aricent mp4.A > amr dmo", "amr dmo.out0 > aac", "aac.out0 > mux"));
    EXPECT_THAT(LogWith("Let DirectShow"), IsEmpty());
    EXPECT_THAT(LogWith("Filters in graph:"), ElementsAre(HasSubstr("\nEmuzed AMR DMO Encoder")));

    Install(CLSID_MPEG1Splitter, Transform("mpeg1", kOther, kOther));
    EXPECT_THAT(Build(Graphs::DicasMPEG2MP4), Contains("mpeg2.V > mpeg4"));
    m_Classes.Uninstall(CLSID_MPEG2Demultiplexer);
    const CTexts record = FailureOf([&] { Build(Graphs::AricentMPEG2MP4); });
    EXPECT_THAT(record.at(0), HasSubstr("ClassID=AFB6C280-2C41-11D3-8A60-0000F81E0E4A"));
    EXPECT_EQ(record.back(), "via CQTranscodeGraphs::AricentMPEG2MP4");
    EXPECT_THAT(LogWith("Let DirectShow"), IsEmpty());
}

TEST_F(Builders, WhereNoDecoderConnectsTheSourceIsHandedOnAndOneLineIsLogged)
{
    InstallMP4({{L"V", kRawVideo}, {L"A1", kRawAudio}, {L"A2", kRawAudio}});
    for (const auto& [strSource, build] : {std::pair<std::string, CBuilder>{"dicas mp4", Graphs::DicasMP42MP4},
                                           {"aricent mp4", Graphs::AricentMP42MP4}}) {
        EXPECT_THAT(Build(build, {.nAudioStreams = 2}),
                    IsSupersetOf({strSource + ".V > mpeg4", strSource + ".A1 > aac", strSource + ".A2 > aac"}));
        EXPECT_EQ(LogWith(kVideoInfo).size(), 1U);
        EXPECT_EQ(LogWith(kAudioInfo).size(), 2U);
    }

    InstallMP4({{L"A", kRawAudio}});
    EXPECT_THAT(Build(Graphs::AricentMP42AAC),
                UnorderedElementsAre("aricent mp4.A > aac", "aac.out0 > mux", "amr dmo"));
    m_Classes.Uninstall(CLSID_EmuzedAMRDMO);
    EXPECT_THAT(Build(Graphs::AricentMP42AAC), UnorderedElementsAre("aricent mp4.A > aac", "aac.out0 > mux"));
    EXPECT_THAT(LogWith(kAudioInfo), ElementsAre(HasSubstr("Not supported graph.")));
}

TEST_F(Builders, OnVistaTheMP3DecoderIsADMO)
{
    RunOnVista(true);
    InstallDMO(CLSID_WindowsMP3DecoderDMO, Transform("mp3 dmo", kRawAudio, kRawAudio));
    EXPECT_THAT(Build(Graphs::DicasMP32AAC), IsSupersetOf({"mpeg1.A > mp3 dmo", "mp3 dmo.out0 > aac"}));
}

TEST_F(Builders, TheStreamCountBoundsTheEncodersAndInAnAudioJobTheDecoders)
{
    InstallMP4({{L"V", kMPEG4}, {L"A1", kAAC}, {L"A2", kAAC}, {L"A3", kAAC}, {L"A4", kAAC}});
    const auto count = [&](CBuilder build, long nStreams) {
        const CTexts wiring = Build(build, {.nAudioStreams = nStreams});
        const auto countOf = [&](const auto& matcher) {
            return std::ranges::count_if(wiring, testing::Matches(matcher));
        };
        return std::pair<int, int>(countOf(testing::EndsWith("> aac decoder")), countOf(StartsWith("aac.")));
    };
    for (const CBuilder build : {Graphs::DicasMP42MP4, Graphs::AricentMP42MP4}) {
        EXPECT_EQ(count(build, 0), std::pair(4, 0));
        EXPECT_EQ(count(build, 2), std::pair(4, 2));
    }
    for (const CBuilder build : {Graphs::DicasMP42AAC, Graphs::AricentMP42AAC}) {
        EXPECT_EQ(count(build, 1), std::pair(2, 1));
        EXPECT_EQ(count(build, 2), std::pair(3, 2));
        EXPECT_THAT(FailureOf([&] { count(build, 0); }).at(0), StartsWith("60013"));
    }

    Install(CLSID_WMAsfReader, {"asf", {}, {{L"A1", kAMR}, {L"A2", kRawAudio}, {L"A3", kRawAudio}}});
    EXPECT_THAT(Build(Graphs::DicasASF2AAC),
                UnorderedElementsAre("asf.A2 > aac", "aac.Out > mux", "mux.Output > writer"));
}

TEST_F(Builders, AGraphWithNothingToEncodeIsNotSupported)
{
    const auto isRefusal = [](const std::string& strDownStream, const std::string& strBuilder) {
        const std::string strName = "CQTranscodeGraphs::" + strDownStream;
        return ElementsAre("60013 " + strName, "via " + strName, "via " + strName,
                           "via CQTranscodeGraphs::" + strBuilder);
    };
    Install(CLSID_WMAsfReader, {"asf", {}, {{L"X", kOther}}});
    EXPECT_THAT(FailureOf([&] { Build(Graphs::DicasASF2AAC); }), isRefusal("DicasAACDownStream", "DicasASF2AAC"));
    EXPECT_THAT(FailureOf([&] { Build(Graphs::AricentASF2AAC); }), isRefusal("AricentAACDownStream", "AricentASF2AAC"));
    EXPECT_THAT(FailureOf([&] { Build(Graphs::AricentASF2MP4); }), isRefusal("AricentMP4DownStream", "AricentASF2MP4"));

    Install(CLSID_WMAsfReader, {"asf", {}, {{L"A", kRawAudio}}});
    EXPECT_THAT(FailureOf([&] { Build(Graphs::DicasASF2MP4); }), isRefusal("DicasMP4DownStream", "DicasASF2MP4"));
    EXPECT_THAT(Wiring(), ElementsAre("asf"));

    InstallMP4({{L"V", kMPEG4}});
    EXPECT_THAT(FailureOf([&] { Build(Graphs::DicasMP42AAC); }),
                ElementsAre("60013 CQTranscodeGraphs::DicasMP42AAC", "via CQTranscodeGraphs::DicasMP42AAC"));
}

TEST_F(Builders, OnlyTheMP4DownStreamBuildersTakeMissingFilters)
{
    const auto pItem = MakeItem();
    const CFilterPtr pNone;
    const CFilterList none;
    EXPECT_THAT(FailureOf([&] { Graphs::DicasAACDownStream(m_pGraph, pNone, pItem); }).at(0), StartsWith("1010"));
    EXPECT_THAT(FailureOf([&] { Graphs::DicasAACDownStream(m_pGraph, none, pItem); }).at(0), StartsWith("1010"));
    EXPECT_THAT(FailureOf([&] { Graphs::AricentAACDownStream(m_pGraph, pNone, pItem); }).at(0), StartsWith("1010"));
    EXPECT_THAT(FailureOf([&] { Graphs::AricentAACDownStream1(m_pGraph, none, pItem); }).at(0), StartsWith("1010"));
    EXPECT_THAT(Wiring(), IsEmpty());
    EXPECT_THAT(FailureOf([&] { Graphs::DicasMP4DownStream(m_pGraph, pNone, pNone, pItem); }).at(0),
                StartsWith("60013"));

    const SFake audio{"audio", {}, {{L"A", kRawAudio}}};
    NewGraph();
    Graphs::DicasMP4DownStream(m_pGraph, pNone, CFilterList{pNone, Add(audio)}, pItem);
    EXPECT_THAT(Wiring(), UnorderedElementsAre("audio.A > aac", "aac.Out > mux", "mux.Output > writer"));
    NewGraph();
    Graphs::AricentMP4DownStream1(m_pGraph, pNone, {pNone, Add(audio)}, pItem);
    EXPECT_THAT(Wiring(), UnorderedElementsAre("audio.A > aac", "aac.out0 > mux"));
    EXPECT_THAT(LogWith("Missing video"), IsEmpty());
}

TEST_F(Builders, ADicasEncoderThatFailsLateIsKeptForVideoAndRemovedForAudio)
{
    m_Slots.failing = {"Size.5"};
    Install(CLSID_DicasAudioEncoder, {"aac without a pin Out", {{L"In", kRawAudio}}});
    EXPECT_THAT(Build(Graphs::DicasASF2MP4, {.nWidth = 320, .nHeight = 240}),
                UnorderedElementsAre("asf.V > mpeg4", "mpeg4.Out > mux", "mux.Output > writer"));
}

TEST_F(Builders, AnAricentVideoJobGoesOnWithTheStreamThatAnEncoderTakes)
{
    const CTexts audio{"asf.A > aac", "aac.out0 > mux"};
    m_Classes.Uninstall(CLSID_EmuzedH264EncoderDMO);
    EXPECT_THAT(Build(Graphs::AricentASF2MP4, {.nFormat = EQTranscodeOutFormat_MPEG4_AVC}),
                UnorderedElementsAreArray(audio));
    EXPECT_THAT(LogWith("Missing video"), ElementsAre(kNoVideoLine));

    SFake refusing = Transform("avc", kRawVideo, kAVC);
    refusing.refused = {"BitRate"};
    InstallDMO(CLSID_EmuzedH264EncoderDMO, refusing);
    EXPECT_THAT(Build(Graphs::AricentASF2MP4, {.nFormat = EQTranscodeOutFormat_MPEG4_AVC}),
                UnorderedElementsAreArray(audio + CTexts{"asf.V > avc"}));
    EXPECT_THAT(LogWith("Missing video"), ElementsAre(kNoVideoLine));

    m_Classes.Uninstall(CLSID_EmuzedAACEncoderDMO);
    EXPECT_THAT(Build(Graphs::AricentASF2MP4), UnorderedElementsAre("asf.V > mpeg4", "mpeg4.out0 > mux"));
    EXPECT_THAT(FailureOf([&] { Build(Graphs::AricentASF2AAC); }).at(0),
                "60013 CQTranscodeGraphs::AricentAACDownStream");
    EXPECT_THAT(Wiring(), UnorderedElementsAre("asf", "mux"));
}

TEST_F(Builders, TheEncoderOfAPinThatOffersNoAudioIsConnectedFromItsPinOut)
{
    Install(CLSID_WMAsfReader, {"asf", {}, {{L"X", kOther}}});
    InstallDMO(CLSID_EmuzedAACEncoderDMO, Transform("aac", kOther, kAAC));
    const CBuilder videoJob = [](const CGraphPtr& pGraph, const Graphs::CItemPtr& pItem) {
        Graphs::AricentMP4DownStream(pGraph, nullptr, Utils::AddFilter(pGraph, CLSID_WMAsfReader), pItem);
    };

    // Wine's wrapper has no such pin. The encoder stays half connected, and the search down-stream finds its output.
    EXPECT_THAT(FailureOf([&] { Build(videoJob); }).at(0), StartsWith("60013"));
    EXPECT_THAT(Wiring(), UnorderedElementsAre("asf.X > aac", "aac", "mux"));
    EXPECT_THAT(NotesOf("aac"), ElementsAre("aac.connected", "aac.BitRate=I4:96000", "aac.BitRate=I4:96000"));

    Install(CLSID_DMOWrapperFilter, {"wrapper", {{L"In", kOther}}, {{L"Preview", kAAC}, {L"Out", kAAC}}});
    for (const CBuilder build : {videoJob, Graphs::AricentASF2AAC}) {
        EXPECT_THAT(Build(build), UnorderedElementsAre("asf.X > wrapper", "wrapper.Out > mux"));
        EXPECT_THAT(NotesOf("wrapper"), ElementsAre("wrapper.Init(F0DB0B53, 33D9A761)", "wrapper.BitRate=I4:96000"));
    }
}

TEST_F(Builders, AudioIsSoughtBehindAFilterWithoutFreePinsExceptInADicasAudioJob)
{
    const auto addSplitSource = [&] {
        NewGraph();
        CFilterPtr pSource = Utils::AddFilter(m_pGraph, CLSID_AsyncReader);
        Utils::ConnectFilter(m_pGraph, pSource, L"Output", CLSID_WaveParser);
        return pSource;
    };
    const auto pItem = MakeItem();
    CFilterPtr pSource = addSplitSource();
    EXPECT_THAT(FailureOf([&] { Graphs::DicasAACDownStream(m_pGraph, pSource, pItem); }).at(0), StartsWith("60013"));
    pSource = addSplitSource();
    Graphs::DicasMP4DownStream(m_pGraph, nullptr, pSource, pItem);
    EXPECT_THAT(Wiring(), Contains("wave.A > aac"));
    pSource = addSplitSource();
    Graphs::AricentMP4DownStream(m_pGraph, nullptr, pSource, pItem);
    EXPECT_THAT(Wiring(), Contains("wave.A > aac"));
    pSource = addSplitSource();
    Graphs::AricentAACDownStream(m_pGraph, pSource, pItem);
    EXPECT_THAT(Wiring(), Contains("wave.A > aac"));
}

TEST_F(Builders, AnAudioJobGetsItsOwnBitRateAndTheAudioOfAVideoJob96000)
{
    const auto aricent = [&](CBuilder build, ULONG nBitrate) {
        Build(build, {.nBitrate = nBitrate});
        return NotesOf("aac");
    };
    const auto isSetTo = [](const std::string& str) { return ElementsAre("aac.BitRate=I4:" + str, "aac.connected"); };
    EXPECT_THAT(aricent(Graphs::AricentASF2AAC, 64000), isSetTo("64000"));
    EXPECT_THAT(aricent(Graphs::AricentMP42AAC, 192000), isSetTo("192000"));
    EXPECT_THAT(aricent(Graphs::AricentASF2AAC, 0), isSetTo("96000"));
    EXPECT_THAT(aricent(Graphs::AricentASF2MP4, 192000), isSetTo("96000"));

    SFake choosy = Transform("aac", kRawAudio, kAAC);
    choosy.refused = {"BitRate=I4:192000"};
    InstallDMO(CLSID_EmuzedAACEncoderDMO, choosy);
    EXPECT_THAT(aricent(Graphs::AricentASF2AAC, 192000), isSetTo("96000"));

    Build(Graphs::DicasASF2AAC, {.nBitrate = 192000});
    EXPECT_THAT(m_Slots.calls, Contains("Audio.3(192000)"));
    Build(Graphs::DicasASF2MP4, {.nBitrate = 192000});
    EXPECT_THAT(m_Slots.calls, IsSupersetOf({"Rate.3(192000)", "Audio.3(96000)"}));
}

} // namespace
