// The fixture of the graph tests: Wine's own filter graph, fake classes, the log, and Windows XP unless a test
// asks for Vista.
#pragma once

#include "QTranscoder.h"
#include "qtranscoder/QTranscodeGraphs.h"
#include "tests/windows/fakes/Fakes.h"
#include "tests/windows/support/ImportHook.h"
#include "tests/windows/support/LogCapture.h"

#include <gmock/gmock.h>

using Utils = CQTranscodeGraphUtils;
using Graphs = CQTranscodeGraphs;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

// Media types that no installed filter takes, so that intelligent connect finds nothing to put in between.
CMediaType FakeType(REFGUID majorType, BYTE nSubType);
inline const CMediaType kFile = FakeType(MEDIATYPE_Stream, 1);
inline const CMediaType kRawVideo = FakeType(MEDIATYPE_Video, 2);
inline const CMediaType kMPEG4 = FakeType(MEDIATYPE_Video, 3);
inline const CMediaType kAVC = FakeType(MEDIATYPE_Video, 4);
inline const CMediaType kRawAudio = FakeType(MEDIATYPE_Audio, 5);
inline const CMediaType kAAC = FakeType(MEDIATYPE_Audio, 6);
inline const CMediaType kAMR = FakeType(MEDIATYPE_Audio, 7);

// A filter with the pins "In" and "Out".
SFake Transform(const std::string& strLabel, const CMediaType& in, const CMediaType& out);

struct SJob {
    ULONG nFormat = EQTranscodeOutFormat_MPEG4;
    ULONG nWidth = 0;
    ULONG nHeight = 0;
    double fFramerate = 0;
    ULONG nBitrate = 0;
    long nAudioStreams = 1;
};

// From C:\in.media to C:\out.mp4.
CComPtr<IQTranscodeItemInt> MakeItem(const SJob& job = {});

// The record that the call raises, oldest entry first; empty if it raises none. An entry reads
// "60003 Class::Function Parameter=value", a failed result "0x80004003 ...", a trace entry "via Class::Function".
CTexts FailureOf(const std::function<void()>& call);

class CGraphTest : public testing::Test {
protected:
    CGraphTest();

    static void RunOnVista(bool bVistaOrNewer);
    // The messages since the graph was made that hold the text.
    CTexts LogWith(const std::string& strText) const;

    void NewGraph();
    // Into the graph, under its label.
    CFilterPtr Add(const SFake& plan);
    CTexts Wiring() const { return WiringOf(m_pGraph); }

    CComApartment m_Apartment;
    CImportHook m_VersionHook;
    CLogCapture m_Log;
    CFakeClasses m_Classes;
    CGraphPtr m_pGraph;
};
