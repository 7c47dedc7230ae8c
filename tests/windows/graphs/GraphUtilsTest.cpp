/*
 * Checks the helpers that find, add, search and connect filters in a graph. The three suites are
 * names for one fixture, so each test starts with a new graph and as Windows XP. Fakes get into
 * the graph either directly through Add() or by class id, after being installed in m_Classes.
 * Results are compared as text: pins as "filter.pin", the graph as its wiring, failures as the
 * entries of their error record, and sometimes the log, which shows which overload ran.
 */
#include "platform/WideString.h"
#include "qtranscoder/external/Aricent.h"
#include "qtranscoder/external/Dicas.h"
#include "tests/windows/graphs/DicasSlots.h"
#include "tests/windows/graphs/GraphTest.h"

#include <dmodshow.h>

namespace {

using KnownFilters = CGraphTest;
using PinSearch = CGraphTest;
using Connection = CGraphTest;

constexpr CLSID kUnlisted = "0BADC0DE-1111-2222-3333-444455556666"_guid;
const std::string kViaConnectFilter = "via CQTranscodeGraphUtils::ConnectFilter";
const std::string kViaConnectFilters = "via CQTranscodeGraphUtils::ConnectFilters";

// A search without a result reads "none", so hits and misses are compared in the same way.
std::string NameOf(const CPinPtr& pPin)
{
    return pPin ? ToMultiByte(Utils::GetFilterName2(pPin) + L"." + Utils::GetPinName(pPin)) : "none";
}

CTexts NamesOf(const CPinList& pins)
{
    CTexts names;
    std::ranges::transform(pins, std::back_inserter(names), NameOf);
    return names;
}

// A filter added without a name of its own gets the one from the table, and a search by class id
// looks for that name. "Mine" is therefore found by name but not by its class id, and the third
// filter is not found by class id either. A search in a null graph finds nothing and raises no
// error.
TEST_F(KnownFilters, AFilterIsFoundOnlyUnderItsNameFromTheTable)
{
    for (const CLSID& clsid : {CLSID_DicasMultiplexer, CLSID_DicasMP4Writer, CLSID_EmuzedMultiplexer})
        m_Classes.InstallFilter(clsid, {"fake"});
    const CFilterPtr pListed = Utils::AddFilter(m_pGraph, CLSID_DicasMultiplexer);
    const CFilterPtr pRenamed = Utils::AddFilter(m_pGraph, CLSID_DicasMP4Writer, L"Mine");
    Utils::AddFilter(m_pGraph, CLSID_EmuzedMultiplexer);

    EXPECT_EQ(Utils::GetFilterName1(pListed), L"dicas MPEG-4 Multiplexer");
    EXPECT_EQ(Utils::GetFilter(m_pGraph, CLSID_DicasMultiplexer).Get(), pListed.Get());
    EXPECT_EQ(Utils::GetFilter(m_pGraph, L"Mine").Get(), pRenamed.Get());
    EXPECT_FALSE(Utils::GetFilter(m_pGraph, CLSID_DicasMP4Writer));
    EXPECT_FALSE(Utils::GetFilter(m_pGraph, CLSID_EmuzedMultiplexer));
    EXPECT_FALSE(Utils::GetFilter(nullptr, CLSID_DicasMultiplexer));
    EXPECT_FALSE(Utils::GetFilter(nullptr, L"Mine"));
}

TEST_F(KnownFilters, TheListingIsOneMessageWithTheNamesAsTheyAre)
{
    // The label holds format specifiers, which would be expanded or crash if the listing were
    // itself used as a format string.
    Add({"100%s %n"});
    Utils::EnumFilters(m_pGraph);
    EXPECT_THAT(LogWith(""), ElementsAre("Filters in graph:\n100%s %n"));

    NewGraph();
    // A filter that does not tell its name still gets a line, so one bad filter does not end the
    // listing.
    Add({.strLabel = "mute", .refused = {"QueryFilterInfo"}});
    Utils::EnumFilters(m_pGraph);
    EXPECT_THAT(LogWith(""), ElementsAre("Filters in graph:\nUnknown (failed to get FilterInfo)"));

    EXPECT_THAT(FailureOf([] { Utils::EnumFilters(nullptr); }),
                ElementsAre(StartsWith("0x80004003"), "via CQTranscodeGraphUtils::EnumFilters"));
}

TEST_F(KnownFilters, ClockOffTakesTheGraphsClockAway)
{
    const auto pClock = CComPtr<IReferenceClock>::Create(CLSID_SystemClock);
    const auto pGraph = m_pGraph.As<IMediaFilter>();
    // The graph is given a clock first, so that the null read back below can only come from
    // ClockOff().
    ASSERT_HRESULT_SUCCEEDED(pGraph->SetSyncSource(pClock));
    Utils::ClockOff(m_pGraph);
    EXPECT_FALSE(pGraph.Read(&IMediaFilter::GetSyncSource));
}

// A version is read through the "Version" interface and held against the minimum for the filter's
// class id. Failing to read one counts as a refusal, even for a class without a minimum.
TEST_F(KnownFilters, AVersionBelowTheMinimumIsRefused)
{
    const auto check = [](REFCLSID clsid, const std::string& strVersion, std::set<std::string> failing = {}) {
        // No interface is named "", so an empty version gives a filter without any of them.
        CDicasSlots slots({strVersion.empty() ? "" : "Version"});
        slots.strVersion = strVersion;
        slots.failing = std::move(failing);
        CTexts record = FailureOf([&] { Utils::CheckFilterVersion(MakeFakeFilter(slots.On({"fake"}), clsid)); });
        // The version is asked for exactly once, with a buffer of 1024 characters; without the
        // interface there is no call.
        EXPECT_EQ(slots.calls, strVersion.empty() ? CTexts{} : CTexts{"Version.3(?,1024)"});
        return record;
    };
    const std::string strRefused = "60016 CQTranscodeGraphUtils::CheckFilterVersion";
    const std::string strVia = "via CQTranscodeGraphUtils::CheckFilterVersion";

    // Parts are compared as numbers, not as text: 2.10 is above 2.9.14 because 10 is more than 9.
    // Equal versions pass, with or without a trailing 0, and so does the word HEAD, but only in
    // capitals, as "head" is refused below.
    for (const std::string strVersion : {"2.9.14", "2.9.14.0", "2.10", "HEAD"})
        EXPECT_THAT(check(CLSID_DicasMP4Writer, strVersion), IsEmpty()) << strVersion;
    // These two classes have no minimum that 0.1 could miss.
    EXPECT_THAT(check(CLSID_DicasMP4Reader, "0.1"), IsEmpty());
    EXPECT_THAT(check(kUnlisted, "0.1"), IsEmpty());

    // The empty text is a filter without the interface; the long one fills the buffer and has no end.
    for (const std::string& strVersion : CTexts{"2.9.13", "head", "", std::string(1024, 'x')}) {
        std::string strEntry = strRefused + " CLSID={AAFF4209-42AF-4540-8265-B72599AD1C86} CurrentVersion=";
        strEntry += strVersion + " MinimumVersionRequired=2.9.14 Name=dicas MP4 File Writer";
        EXPECT_THAT(check(CLSID_DicasMP4Writer, strVersion), ElementsAre(strEntry, strVia, strVia));
    }
    // The fake writes "9" to the buffer and then fails, yet CurrentVersion is empty: text from a
    // failed call is not reported. The entry names no minimum, since this class has none.
    EXPECT_THAT(
        check(kUnlisted, "9", {"Version.3"}),
        ElementsAre(strRefused + " CLSID={0BADC0DE-1111-2222-3333-444455556666} CurrentVersion=", strVia, strVia));
    EXPECT_NO_THROW(Utils::CheckFilterVersion(nullptr));
}

// The last flag lets connected pins into the result beside the free ones; it does not ask for
// connected pins alone. A search by pin name finds a connected pin without any flag. Searches by
// media type look at output pins: the splitter's free input also has type kAAC but is never
// returned.
TEST_F(PinSearch, FindsPinsInTheFiltersOrderAndPassesOverConnectedOnes)
{
    const auto pSplitter = Add({"splitter", {{L"In", kAAC}}, {{L"V", kAVC}, {L"A1", kAAC}, {L"A2", kAMR}}});
    const auto pDecoder = Add(Transform("decoder", kAAC, kRawAudio));
    EXPECT_THAT(NamesOf(Utils::FindPins2(pSplitter, MEDIATYPE_Audio, false, false)),
                ElementsAre("splitter.A1", "splitter.A2"));

    Utils::ConnectFilters2(m_pGraph, pSplitter, L"A1", pDecoder);
    EXPECT_EQ(NameOf(Utils::FindPin1(pDecoder, PINDIR_INPUT, false)), "none");
    EXPECT_EQ(NameOf(Utils::FindPin1(pDecoder, PINDIR_INPUT, true)), "decoder.In");
    EXPECT_EQ(NameOf(Utils::FindPin2(pSplitter, L"A1")), "splitter.A1");
    EXPECT_EQ(NameOf(Utils::FindPin2(pSplitter, L"A3")), "none");
    EXPECT_EQ(NameOf(Utils::FindPin3(pSplitter, MEDIATYPE_Audio, false, false)), "splitter.A2");
    EXPECT_EQ(NameOf(Utils::FindPin3(pSplitter, MEDIATYPE_Audio, false, true)), "splitter.A1");
    // The only output with this subtype is A1, which is connected by now.
    EXPECT_EQ(NameOf(Utils::FindPin4(pSplitter, MEDIATYPE_Audio, kAAC.subtype, false)), "none");
    EXPECT_EQ(NameOf(Utils::FindPin4(pSplitter, MEDIATYPE_Audio, kAMR.subtype, true)), "splitter.A2");
    // Major type and subtype must both match: A2 has the subtype but is not video, and V is video
    // with another subtype.
    EXPECT_EQ(NameOf(Utils::FindPin4(pSplitter, MEDIATYPE_Video, kAMR.subtype, true)), "none");
    EXPECT_THAT(NamesOf(Utils::FindPins1(pSplitter, PINDIR_OUTPUT, false)), ElementsAre("splitter.V", "splitter.A2"));
    EXPECT_THAT(NamesOf(Utils::FindPins2(pSplitter, MEDIATYPE_Audio, false, true)),
                ElementsAre("splitter.A1", "splitter.A2"));
}

// The third argument lets the search go on through connected pins into the filters behind them.
// For one pin it follows the first branch to its end, so deep.Out wins although it is two filters
// away. For a list it stops at the nearest filters with a match, so near.Out hides deep.Out.
// Without the flag only the source's own pins count, and they are streams, not audio.
TEST_F(PinSearch, DownStreamOnePinIsSoughtDepthFirstAndAListNearestFirst)
{
    const auto pSource = Add({"source", {}, {{L"1", kFile}, {L"2", kFile}}});
    const auto pBetween = Add(Transform("between", kFile, kFile));
    Utils::ConnectFilters2(m_pGraph, pSource, L"1", pBetween);
    Utils::ConnectFilters2(m_pGraph, pBetween, L"Out", Add(Transform("deep", kFile, kAAC)));
    EXPECT_THAT(NamesOf(Utils::FindPins2(pSource, MEDIATYPE_Audio, true, false)), ElementsAre("deep.Out"));

    Utils::ConnectFilters2(m_pGraph, pSource, L"2", Add(Transform("near", kFile, kAAC)));
    EXPECT_THAT(NamesOf(Utils::FindPins2(pSource, MEDIATYPE_Audio, true, false)), ElementsAre("near.Out"));
    EXPECT_EQ(NameOf(Utils::FindPin3(pSource, MEDIATYPE_Audio, true, false)), "deep.Out");
    EXPECT_THAT(Utils::FindPins2(pSource, MEDIATYPE_Audio, false, false), IsEmpty());
    EXPECT_EQ(NameOf(Utils::FindPin3(pSource, MEDIATYPE_Audio, false, false)), "none");
}

// The error must reach the caller; otherwise a filter that cannot be searched would look like one
// without a matching pin.
TEST_F(PinSearch, AFilterThatCannotListItsPinsEndsTheSearch)
{
    const auto pSource = Add({"source", {}, {{L"Out", kFile}}});
    const auto pMute = Add({.strLabel = "mute", .inputs = {{L"In", kFile}}, .refused = {"EnumPins"}});
    // The pins are joined directly, without the helpers or the graph.
    ASSERT_HRESULT_SUCCEEDED(Utils::FindPin2(pSource, L"Out")->Connect(Utils::FindPin2(pMute, L"In"), nullptr));

    const std::string strVia = "via CQTranscodeGraphUtils::FindPins";
    EXPECT_THAT(FailureOf([&] { Utils::FindPins2(pSource, MEDIATYPE_Audio, true, false); }),
                ElementsAre("0x80070005 CQTranscodeGraphUtils::FindPins", strVia, strVia));
    // Disconnect() ends one side of a connection, so both pins have to be told.
    Utils::FindPin2(pMute, L"In")->Disconnect();
    Utils::FindPin2(pSource, L"Out")->Disconnect();
}

// "Z" is no pin of the sink, so A is taken as the first free one. "C" does exist and is used
// although B comes before it, which leaves B as the only free input.
TEST_F(Connection, AnUnknownInputPinIdMeansTheFirstFreeInput)
{
    const auto pSource = Add({"source", {}, {{L"1", kAAC}, {L"2", kAAC}}});
    const auto pSink = Add({"sink", {{L"A", kAAC}, {L"B", kAAC}, {L"C", kAAC}}});
    Utils::ConnectFilters1(m_pGraph, Utils::FindPin2(pSource, L"1"), pSink, L"Z");
    // The second message comes from another run of the same function, made without the unknown id.
    EXPECT_EQ(LogWith("CQTranscodeGraphUtils::ConnectFilters1").size(), 2U);
    Utils::ConnectFilters3(m_pGraph, pSource, MEDIATYPE_Audio, pSink, L"C");
    EXPECT_THAT(NamesOf(Utils::FindPins1(pSink, PINDIR_INPUT, false)), ElementsAre("sink.B"));
}

// The four ways to fail have codes of their own: the connection itself 0x80040217, a missing pin
// 60003, a missing media type 60004 and a null argument 1010. The description repeats what the
// caller asked for, so a pin that was not named appears as ''.
TEST_F(Connection, AFailureIsDescribedAndTracedTwiceByEachOperationThatItLeaves)
{
    const auto pSource = Add({"source", {}, {{L"Out", kAAC}}});
    const auto pSink = Add({"sink", {{L"In", kAVC}}});
    const auto pNoInput = Add({"closed"});
    const std::string strFrom = " CQTranscodeGraphUtils::ConnectFilters Description=";

    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilters2(m_pGraph, pSource, L"Out", pSink, L"In"); }),
                ElementsAre("0x80040217" + strFrom + "Pin 'Out' of filter 'source' and pin 'In' of filter 'sink'",
                            kViaConnectFilters, kViaConnectFilters));
    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilters2(m_pGraph, pSource, L"Gone", pSink); }),
                ElementsAre("60003" + strFrom + "Pin 'Gone' of filter 'source' and pin '' of filter 'sink'",
                            kViaConnectFilters, kViaConnectFilters));
    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilters3(m_pGraph, pSource, MEDIATYPE_Video, pSink, L"In"); }),
                ElementsAre("60004" + strFrom
                                + "Mediatype '73646976-0000-0010-8000-00AA00389B71' of filter 'source' and (pin 'In' "
                                  "of) filter 'sink'",
                            kViaConnectFilters, kViaConnectFilters));
    // The unknown id "Z" leads to a second attempt inside the first. The error leaves both, two
    // trace entries each, and the description comes from the inner one, which has no pin name.
    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilters1(m_pGraph, Utils::FindPin2(pSource, L"Out"), pNoInput, L"Z"); }),
                ElementsAre("60003" + strFrom + "Pin 'Out' of filter 'source' and pin '' of filter 'closed'",
                            kViaConnectFilters, kViaConnectFilters, kViaConnectFilters, kViaConnectFilters));
    // A null pin is refused before there is anything to describe, so the entry has no description
    // and one trace entry.
    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilters1(m_pGraph, nullptr, pSink); }),
                ElementsAre("1010 CQTranscodeGraphUtils::ConnectFilters", kViaConnectFilters));
}

// Loading the filter comes before connecting it, so each failure has to undo the loading. Four
// failures in a row leave just the source in the wiring.
TEST_F(Connection, ANewFilterThatDoesNotConnectIsTakenOutAgain)
{
    m_Classes.InstallFilter(kUnlisted, Transform("new", kAVC, kRawVideo));
    const auto pSource = Add({"source", {}, {{L"Out", kAAC}}});
    const std::string strFrom = " CQTranscodeGraphUtils::ConnectFilter Description=";
    // A filter that has left its graph has no name, so its class id stands for it.
    const std::string strTo = "' of filter 'source' and (pin '' of) filter '0BADC0DE-1111-2222-3333-444455556666'";

    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilter(m_pGraph, Utils::FindPin2(pSource, L"Out"), kUnlisted); }),
                ElementsAre("0x80040217" + strFrom + "Pin 'Out" + strTo, kViaConnectFilter, kViaConnectFilter));
    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilter(m_pGraph, pSource, L"Gone", kUnlisted); }),
                ElementsAre("60003" + strFrom + "Pin 'Gone" + strTo, kViaConnectFilter, kViaConnectFilter));
    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilter(m_pGraph, pSource, MEDIATYPE_Video, kUnlisted); }),
                ElementsAre("60004" + strFrom + "Mediatype '73646976-0000-0010-8000-00AA00389B71" + strTo,
                            kViaConnectFilter, kViaConnectFilter));
    // An empty class id is refused as an argument, without a description. The call has logged its
    // name by then, so the list below has four messages.
    EXPECT_THAT(FailureOf([&] { Utils::ConnectFilter(m_pGraph, pSource, L"Out", GUID_NULL); }),
                ElementsAre("1010 CQTranscodeGraphUtils::ConnectFilter", kViaConnectFilter));

    EXPECT_THAT(Wiring(), ElementsAre("source"));
    // The number in each message tells the overload: 4 takes a pin, 5 a pin name and 6 a media
    // type.
    EXPECT_EQ(LogWith("::ConnectFilter"),
              (CTexts{"CQTranscodeGraphUtils::ConnectFilters4", "CQTranscodeGraphUtils::ConnectFilters5",
                      "CQTranscodeGraphUtils::ConnectFilters6", "CQTranscodeGraphUtils::ConnectFilters5"}));
}

// The same class id is installed first as a plain filter, then as a DMO. On Vista the plain filter
// does not help, because the helper looks for a DMO to put in the wrapper filter.
TEST_F(Connection, OnVistaAFilterThatIsConnectedByMediaTypeIsLoadedAsAnAudioDecoderDMO)
{
    RunOnVista(true);
    const auto pSource = Add({"source", {}, {{L"1", kAAC}, {L"2", kAAC}}});
    const auto connect = [&] { Utils::ConnectFilter(m_pGraph, pSource, MEDIATYPE_Audio, kUnlisted); };

    m_Classes.InstallFilter(kUnlisted, Transform("plain filter", kAAC, kRawAudio));
    EXPECT_THAT(FailureOf(connect),
                ElementsAre(StartsWith("1010 CQTranscodeGraphUtils::AddFilter_Vista Description=Mediatype"),
                            "via CQTranscodeGraphUtils::AddFilter_Vista", kViaConnectFilter, kViaConnectFilter));

    m_Classes.InstallDMO(kUnlisted, Transform("dmo", kAAC, kRawAudio));
    connect();
    EXPECT_THAT(Wiring(), ElementsAre("source.1 > dmo"));

    // With the wrapper itself replaced by a fake, its Init call can be read: the first parts of
    // the DMO's class id and of its category. The source's pin 1 is taken by now, so this
    // connection uses pin 2.
    const SFake wrapper = Transform("wrapper", kAAC, kRawAudio);
    m_Classes.InstallFilter(CLSID_DMOWrapperFilter, wrapper);
    connect();
    EXPECT_THAT(*wrapper.pNotes, ElementsAre("wrapper.Init(0BADC0DE, 57F2DB8B)"));
}

// Unlike ConnectFilter(), these two helpers do not undo the loading when a later step fails. Each
// of the four calls leaves its filter behind, so both labels appear twice in the wiring.
TEST_F(Connection, ASourceOrWriterThatRefusesItsFileStaysInTheGraph)
{
    const auto addSource = [&] { Utils::AddSource(m_pGraph, kUnlisted, L"a"); };
    // The null source filter does no harm here, because the file name is refused before anything
    // is connected.
    const auto addWriter = [&] { Utils::AddWriter(m_pGraph, nullptr, L"Out", kUnlisted, L"a", nullptr); };
    const std::string strViaSource = "via CQTranscodeGraphUtils::AddSource";
    const std::string strViaWriter = "via CQTranscodeGraphUtils::AddWriter";

    m_Classes.InstallFilter(kUnlisted, {.strLabel = "refusing", .refused = {"Load", "SetFileName"}});
    EXPECT_THAT(FailureOf(addSource), ElementsAre("0x80070005 CQTranscodeGraphUtils::AddSource", strViaSource));
    EXPECT_THAT(FailureOf(addWriter), ElementsAre("0x80070005 CQTranscodeGraphUtils::AddWriter", strViaWriter));

    // A filter that lacks the file interfaces fails with the code for a null pointer, 0x80004003,
    // instead of the filter's own refusal.
    m_Classes.InstallFilter(kUnlisted, {.strLabel = "fileless", .lacks = {IID_IFileSourceFilter, IID_IFileSinkFilter}});
    EXPECT_THAT(FailureOf(addSource), ElementsAre(StartsWith("0x80004003"), strViaSource));
    EXPECT_THAT(FailureOf(addWriter), ElementsAre(StartsWith("0x80004003"), strViaWriter));

    EXPECT_THAT(Wiring(), UnorderedElementsAre("refusing", "refusing", "fileless", "fileless"));
}

} // namespace
