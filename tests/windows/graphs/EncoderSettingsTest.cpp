/*
 * Checks which settings the dicas and Aricent encoders receive for a job, and in what form and
 * order. For dicas, a CDicasSlots object stands behind a fake filter: its answers and failing
 * slots play the encoder's state, and its list of calls is compared with the expected one. For
 * Aricent video, a fake DMO is first loaded into a graph and connected to a source, because the
 * scaled size depends on the input type; the properties written are then read from the plan's
 * notes. The functions that return an AVC level or an AAC sample rate are checked by their
 * results.
 */
#include "qtranscoder/QTranscodeUtils.h"
#include "tests/windows/graphs/DicasSlots.h"
#include "tests/windows/graphs/GraphTest.h"

#include <dvdmedia.h>

namespace {

using Settings = CQTranscodeUtils;

constexpr int kBaseline = 0x420000;

// The profile sits above the level in one number: LevelCall(13) holds 0x42000D and reads
// "AVC.33(4325389)".
std::string LevelCall(int nLevel)
{
    return "AVC.33(" + std::to_string(kBaseline | nLevel) + ")";
}

class DicasSettings : public CGraphTest {
protected:
    static CTexts SetVideo(CDicasSlots& slots, const SJob& job)
    {
        // Answers and failing slots stay as the test left them, so one object can serve several
        // runs, each with its own list of calls.
        slots.calls.clear();
        Settings::SetDicasVideoEncodeParams(MakeFakeFilter(slots.On({"encoder"})), MakeItem(job));
        return slots.calls;
    }
};

// The list is exact, so an added, missing or moved call fails the test. The source's aspect and
// size are read before Size.7 sets the new size, and the one bit rate goes to both AVC.3 and
// Rate.3.
TEST_F(DicasSettings, EveryVideoSettingReachesItsSlotInOrder)
{
    CDicasSlots slots({"Size", "AVC", "Rate", "FrameRate", "Parameters"});
    slots.answers = {{"Size.3", {720, 576}}, {"Size.4", {4, 3}}};
    EXPECT_THAT(SetVideo(slots, {.nWidth = 320, .nHeight = 240, .fFramerate = 29.97, .nBitrate = 768000}),
                ElementsAreArray(CTexts{"Size.5(1)", "Size.4(?,?)", "Size.3(?,?)", "Size.7(320,240)", "Size.15(1,1)",
                                        "AVC.25(0)", "AVC.23(1)", "AVC.13(0)", "AVC.3(768000)", "AVC.29(29.97)",
                                        LevelCall(13), "Rate.3(768000)", "Rate.7(4000)", "FrameRate.31(29.97)",
                                        "Parameters.3(M4V_VersionID,1)", "Parameters.3(M4V_VOLControlParam,0)"}));
}

// A side is worked out from the aspect and cut down to a multiple of 4: 176 wide at 16:9 gives 99,
// so 96; 600 wide gives 337.5, so 336; 320 high at 4:3 gives 426.7, so 424. Without an aspect the
// source's 720:576 counts, and 240 high gives 300 wide.
TEST_F(DicasSettings, TheFrameSizeKeepsTheDisplayedShape)
{
    const struct {
        const char* pszCase;
        CSize box, source, aspect;
        const char* pszSize;
    } cases[] = {
        {"fitted", {320, 240}, {720, 576}, {16, 9}, "320,180"},
        {"rounded down to 4", {176, 144}, {720, 576}, {16, 9}, "176,96"},
        {"no aspect: the source's own", {320, 240}, {720, 576}, {0, 0}, "300,240"},
        {"no source size: the box", {322, 243}, {0, 0}, {16, 9}, "320,240"},
        {"a small source of like shape stays", {640, 480}, {352, 288}, {16, 9}, "352,288"},
        {"so it does in the largest box", {-1, -1}, {352, 288}, {4, 3}, "352,288"},
        {"a wide source keeps its width", {640, 480}, {600, 250}, {16, 9}, "600,336"},
        {"a tall source keeps its height", {640, 480}, {240, 320}, {4, 3}, "424,320"},
        {"a square source shown upright", {640, 480}, {200, 200}, {9, 16}, "112,200"},
        {"a wide source stays in the box", {320, 240}, {720, 100}, {4, 3}, "320,240"},
        {"a tall source stays in the box", {320, 240}, {100, 720}, {4, 3}, "320,240"},
    };
    for (const auto& test : cases) {
        CDicasSlots slots({"Size"});
        slots.answers = {{"Size.3", {test.source.cx, test.source.cy}}, {"Size.4", {test.aspect.cx, test.aspect.cy}}};
        // A side of -1 turns into 4294967295 here, the largest that a job can ask for.
        const SJob job{.nWidth = static_cast<ULONG>(test.box.cx), .nHeight = static_cast<ULONG>(test.box.cy)};
        EXPECT_THAT(SetVideo(slots, job), Contains(std::string("Size.7(") + test.pszSize + ")")) << test.pszCase;
    }
}

// The job's box leads to level 10 and the 720x480 source to level 22, so the level tells which of
// the two sizes was used.
TEST_F(DicasSettings, WhenNoSizeIsSetTheLevelFollowsTheSource)
{
    const SJob job{.nWidth = 176, .nHeight = 144, .fFramerate = 15, .nBitrate = 64000};
    CDicasSlots slots({"Size", "AVC"});
    slots.answers = {{"Size.3", {720, 480}}, {"Size.4", {4, 3}}};
    EXPECT_THAT(SetVideo(slots, job), Contains(LevelCall(10)));

    slots.failing = {"Size.7"};
    EXPECT_THAT(SetVideo(slots, job), Contains(LevelCall(22)));

    // Size.5(1) has already been called when Size.4 fails, so a Size.5(0) follows it. The size is
    // then read from the source just before the level is chosen.
    slots.failing = {"Size.4"};
    EXPECT_THAT(SetVideo(slots, job),
                ElementsAre("Size.5(1)", "Size.4(?,?)", "Size.5(0)", "AVC.25(0)", "AVC.23(1)", "AVC.13(0)",
                            "AVC.3(64000)", "AVC.29(15)", "Size.3(?,?)", LevelCall(22)));

    // Unlike the two slots above, a failing Size.5 ends the whole call. A job without width and
    // height gets through although that slot still fails.
    slots.failing = {"Size.5"};
    EXPECT_THAT(FailureOf([&] { SetVideo(slots, job); }),
                ElementsAre("0x80070005 CQTranscodeUtils::SetDicasVideoEncodeParams",
                            "via CQTranscodeUtils::SetDicasVideoEncodeParams"));
    EXPECT_THAT(SetVideo(slots, {.fFramerate = 15, .nBitrate = 64000}), Contains(LevelCall(22)));
}

TEST_F(DicasSettings, RatesOutsideTheLimitsAreNotWritten)
{
    CDicasSlots mpeg4({"Rate", "FrameRate"});
    // Both limits belong to the range: 15000 and 30000000 are written, 14999 and 30000001 are not.
    // A frame rate of 0 is written as well, while -1 is left out.
    for (const ULONG nBitrate : {15000, 30000000}) {
        EXPECT_THAT(SetVideo(mpeg4, {.nBitrate = nBitrate}),
                    ElementsAre("Rate.3(" + std::to_string(nBitrate) + ")", "Rate.7(4000)", "FrameRate.31(0)"));
    }
    for (const ULONG nBitrate : {14999, 30000001})
        EXPECT_THAT(SetVideo(mpeg4, {.fFramerate = -1, .nBitrate = nBitrate}), ElementsAre("Rate.7(4000)"));

    CDicasSlots avc({"AVC", "Rate"});
    // The job has no bit rate, so the encoder's own, read through AVC.4, decides the level and
    // goes to Rate.3.
    avc.answers = {{"AVC.4", {150000}}};
    EXPECT_THAT(SetVideo(avc, {.fFramerate = -1}), ElementsAre("AVC.25(0)", "AVC.23(1)", "AVC.13(0)", "AVC.4(?)",
                                                               LevelCall(11), "Rate.3(150000)", "Rate.7(4000)"));
    // The failing slot still writes 150000 to its result, so the 500000 shows that the result of a
    // failed call is dropped and a default takes its place.
    avc.failing = {"AVC.4"};
    EXPECT_THAT(SetVideo(avc, {}), IsSupersetOf(CTexts{LevelCall(13), "Rate.3(500000)"}));
    // No level fits 500 frames a second, and then AVC.33 is not called at all.
    EXPECT_THAT(SetVideo(avc, {.fFramerate = 500}), Not(Contains(StartsWith("AVC.33"))));
}

// Several rows lie on either side of a limit: 64000 still fits level 10, and one more needs 101,
// which ranks between 10 and 11. Limits depend on the profile: 80000 needs 101 with 0x4D0000 but
// fits 10 with 0x640000. The answer 0 stands for a picture that fits no level, as 4096x2304 at 30,
// and also for the profile 0x580000, which gets no level even for a small picture.
TEST_F(DicasSettings, TheLevelIsTheLowestThatFits)
{
    const struct {
        int nProfile;
        ULONG nWidth, nHeight;
        double fFramerate;
        ULONG nBitrate;
        int nLevel;
    } cases[] = {
        {kBaseline, 176, 144, 15, 64000, 10},      {kBaseline, 176, 144, 15, 64001, 101},
        {kBaseline, 176, 144, 15, 192000, 11},     {kBaseline, 320, 240, 15, 384000, 12},
        {kBaseline, 320, 240, 30, 768000, 13},     {kBaseline, 640, 480, 15, 960000, 22},
        {kBaseline, 640, 480, 15.1, 960000, 30},   {kBaseline, 1920, 1080, 30, 8000000, 40},
        {kBaseline, 4096, 2304, 26.7, 960000, 51}, {kBaseline, 4096, 2304, 30, 960000, 0},
        {0x4D0000, 176, 144, 15, 80000, 101},      {0x640000, 176, 144, 15, 80000, 10},
        {0x580000, 176, 144, 15, 64000, 0},
    };
    for (const auto& [nProfile, nWidth, nHeight, fFramerate, nBitrate, nLevel] : cases) {
        EXPECT_EQ(Settings::GetDicasAVCProfileLevel(nProfile, nWidth, nHeight, fFramerate, nBitrate), nLevel)
            << nWidth << "x" << nHeight << " at " << fFramerate << " and " << nBitrate;
    }
}

TEST_F(DicasSettings, TheAudioEncoderGetsTheOverrideOrTheItemsBitRate)
{
    // An override of 0 means that there is none. AAC.18 is called even when there is no rate to
    // set, but an encoder without "Audio" gets no call.
    const auto set = [](const std::set<std::string>& interfaces, ULONG nOwn, ULONG nOverride) {
        CDicasSlots slots(interfaces);
        // The fake filter is a temporary, so it is released before the slots that it points to.
        Settings::SetDicasAudioEncodeParams(MakeFakeFilter(slots.On({"aac"})), MakeItem({.nBitrate = nOwn}), nOverride);
        return slots.calls;
    };
    EXPECT_THAT(set({"Audio", "AAC"}, 64000, 96000), ElementsAre("Audio.3(96000)", "AAC.18(1)"));
    EXPECT_THAT(set({"Audio"}, 64000, 0), ElementsAre("Audio.3(64000)"));
    EXPECT_THAT(set({"Audio", "AAC"}, 0, 0), ElementsAre("AAC.18(1)"));
    EXPECT_THAT(set({"AAC"}, 64000, 0), IsEmpty());
}

// The result 0 means that there is no other rate to offer: 44100 is a standard rate already and
// none lies below 5000. An invalid rate and a missing filter give 0 too.
TEST_F(DicasSettings, AnUnusualSampleRateGivesTheNextStandardOneBelow)
{
    CDicasSlots slots({"AAC"});
    for (const auto& [nRate, nLower] : {std::pair{44100, 0}, {50000, 48000}, {100000, 96000}, {5000, 0}, {-1, 0}}) {
        slots.answers = {{"AAC.15", {nRate}}};
        EXPECT_EQ(Settings::GetAACSampleRate(MakeFakeFilter(slots.On({"aac"}))), nLower) << nRate;
    }
    EXPECT_EQ(Settings::GetAACSampleRate(nullptr), 0);
}

// The header has to suit the format id, unless a test wants a mismatch, because bmiHeader lies
// further back in VIDEOINFOHEADER2 than in VIDEOINFOHEADER. Major type and subtype stay those of
// kRawVideo, which the fake encoder's input pin asks for.
template <class Header = VIDEOINFOHEADER>
CMediaType VideoOfSize(CSize size, REFGUID format = FORMAT_VideoInfo)
{
    CMediaType type = kRawVideo;
    BITMAPINFOHEADER& bitmap = type.NewFormat<Header>(format).bmiHeader;
    bitmap.biWidth = size.cx;
    bitmap.biHeight = size.cy;
    return type;
}

class AricentSettings : public CGraphTest {
protected:
    // What a DMO in the wrapper filter is told once it is connected to such a source.
    CTexts SetVideo(const CMediaType& input, const SJob& job, const std::set<std::string>& refused = {})
    {
        constexpr CLSID kEncoder = "0BADC0DE-1111-2222-3333-444455556666"_guid;
        // With an empty label, each note about a property starts with the dot.
        SFake plan = Transform("", kRawVideo, kMPEG4);
        plan.refused = refused;
        m_Classes.InstallDMO(kEncoder, plan);
        // A fresh graph for each call lets one test go through many inputs.
        NewGraph();
        const CFilterPtr pEncoder = Utils::AddFilter_Vista(m_pGraph, kEncoder);
        Utils::ConnectFilters2(m_pGraph, Add({"source", {}, {{L"Out", input}}}), L"Out", pEncoder);
        // Notes from loading and connecting would otherwise stand before the settings and upset
        // the exact lists.
        plan.pNotes->clear();
        Settings::SetAricentVideoEncodeParams(pEncoder, MakeItem(job));
        return *plan.pNotes;
    }

    const CMediaType m_CIF = VideoOfSize({352, 288});
    const SJob m_Job{.nWidth = 320, .nHeight = 240, .fFramerate = 29.97, .nBitrate = 384000};
};

// A refusal names a property with one type, as "BitRate=UINT", or with every type, as "FrameRate".
// The frame rate then goes to another name and loses its fraction, 29.97 becoming 29. The width
// comes from 240 * 352 / 288 = 293.3, raised to the even 294.
TEST_F(AricentSettings, ARefusedTypeOrNameIsWrittenAgainInItsOtherForm)
{
    EXPECT_THAT(SetVideo(m_CIF, m_Job),
                ElementsAre(".SetEncoderLevel=INT:5", ".BitRate=UINT:384000", ".ScalingHeight=UINT:240",
                            ".ScalingWidth=UINT:294", ".FrameRate=R4:29.97"));
    EXPECT_THAT(SetVideo(m_CIF, m_Job, {"BitRate=UINT", "ScalingHeight=UINT", "ScalingWidth=UINT", "FrameRate"}),
                ElementsAre(".SetEncoderLevel=INT:5", ".BitRate=UI4:384000", ".ScalingHeight=UI4:240",
                            ".ScalingWidth=UI4:294", ".VOPRate=UI4:29"));
}

TEST_F(AricentSettings, AVideoSettingThatIsRefusedInEveryFormIsAnError)
{
    const auto isError = ElementsAre("60017 CQTranscodeUtils::SetAricentVideoEncodeParams",
                                     "via CQTranscodeUtils::SetAricentVideoEncodeParams");
    // Refusing FrameRate alone would only lead to VOPRate, so the last case refuses both.
    const std::set<std::string> cases[] = {
        {"SetEncoderLevel"}, {"BitRate"}, {"ScalingHeight"}, {"ScalingWidth"}, {"FrameRate", "VOPRate"}};
    for (const auto& refused : cases)
        EXPECT_THAT(FailureOf([&] { SetVideo(m_CIF, m_Job, refused); }), isError) << *refused.begin();

    // A filter without a property bag ends in the same error as a refused property.
    const CFilterPtr pNoBag = MakeFakeFilter({.strLabel = "", .lacks = {IID_IPropertyBag}});
    EXPECT_THAT(FailureOf([&] { Settings::SetAricentVideoEncodeParams(pNoBag, MakeItem()); }), isError);
}

// Fitting 720x480 into 320x240 gives a height of 320 * 480 / 720 = 213.3, raised to 214. The
// negative height of a top-down picture counts as 480. A picture inside the box keeps its size,
// except that odd sides go up by one, 101 to 102. The MPEG formats begin with the header types
// used for them here, so a plain header is enough to carry the size.
TEST_F(AricentSettings, ThePictureIsFittedToEvenSidesAndNeverEnlarged)
{
    const struct {
        CMediaType input;
        CSize scaled;
    } cases[] = {
        {VideoOfSize({720, 480}), {320, 214}},
        {VideoOfSize({720, -480}, FORMAT_MPEGVideo), {320, 214}},
        {VideoOfSize<VIDEOINFOHEADER2>({480, 640}, FORMAT_VideoInfo2), {180, 240}},
        {VideoOfSize<VIDEOINFOHEADER2>({176, 144}, FORMAT_MPEG2Video), {176, 144}},
        {VideoOfSize({144, 176}), {144, 176}},
        {VideoOfSize({101, 101}), {102, 102}},
    };
    for (const auto& [input, scaled] : cases) {
        EXPECT_THAT(SetVideo(input, m_Job), IsSupersetOf({".ScalingWidth=UINT:" + std::to_string(scaled.cx),
                                                          ".ScalingHeight=UINT:" + std::to_string(scaled.cy)}));
    }
}

// A size is missing in three ways: the job has a width but no height, the format is not a video
// format, or the format block is shorter than its id calls for. The level and both rates are
// written all the same.
TEST_F(AricentSettings, NothingIsScaledWithoutBothSizes)
{
    const auto isUnscaled =
        ElementsAre(StartsWith(".SetEncoderLevel"), StartsWith(".BitRate"), StartsWith(".FrameRate"));
    EXPECT_THAT(SetVideo(m_CIF, {.nWidth = 320}), isUnscaled);
    EXPECT_THAT(SetVideo(VideoOfSize({352, 288}, FORMAT_WaveFormatEx), m_Job), isUnscaled);
    EXPECT_THAT(SetVideo(VideoOfSize({352, 288}, FORMAT_VideoInfo2), m_Job), isUnscaled) << "too short for its type";
}

TEST_F(AricentSettings, TheAudioEncoderGetsTheOverrideOrTheItemsBitRate)
{
    const auto set = [](const SFake& plan, ULONG nOwn, ULONG nOverride) {
        Settings::SetAricentAudioEncodeParams(MakeFakeFilter(plan), MakeItem({.nBitrate = nOwn}), nOverride);
        return *plan.pNotes;
    };
    EXPECT_THAT(set({""}, 64000, 96000), ElementsAre(".BitRate=I4:96000"));
    EXPECT_THAT(set({""}, 64000, 0), ElementsAre(".BitRate=I4:64000"));
    // Here the property is written even without a rate, as an empty variant, whereas the dicas
    // encoder gets no Audio.3 call.
    EXPECT_THAT(set({""}, 0, 0), ElementsAre(".BitRate=EMPTY"));
    for (const SFake& plan :
         {SFake{.strLabel = "", .refused = {"BitRate"}}, {.strLabel = "", .lacks = {IID_IPropertyBag}}}) {
        EXPECT_THAT(FailureOf([&] { set(plan, 64000, 0); }),
                    ElementsAre("60013 CQTranscodeUtils::SetAricentAudioEncodeParams",
                                "via CQTranscodeUtils::SetAricentAudioEncodeParams"));
    }
}

} // namespace
