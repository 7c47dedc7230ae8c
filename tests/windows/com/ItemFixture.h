// A new job item, and its whole state as one text.
#pragma once

#include "QTranscoder.h"
#include "platform/WideString.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/ErrorRecord.h"
#include "tests/windows/support/TranscodeHost.h"

#include <gmock/gmock.h>

// Lets a test compare an item's whole state in one assertion, by setting StateOf before a call
// against StateOf after it.
class CItemFixture : public testing::Test {
protected:
    using CItemPtr = CComPtr<IQTranscodeItemInt>;

    static CItemPtr NewItem() { return CItemPtr::Create(CLSID_QTranscodeItem); }

    // "IN|OUT|FORMAT|CODE|WIDTHxHEIGHT RATE BITRATE STREAMS", with "-" for no string.
    static std::wstring StateOf(const CItemPtr& pItem)
    {
        const auto text = [&](auto getter) {
            const _bstr_t strValue = pItem.Read(getter);
            // A null string becomes "-" while an empty one stays empty, so the two can be told
            // apart.
            return !strValue ? L"-" : std::wstring(strValue, strValue.length());
        };
        ULONG nWidth = 0;
        ULONG nHeight = 0;
        double fFramerate = 0;
        ULONG nBitrate = 0;
        pItem.Check(pItem->GetVideoParams(&nWidth, &nHeight, &fFramerate, &nBitrate));
        // An item from FilledItem(0) that took all its values reads "in|out|0|code|10x20 2.5 30
        // 4".
        return Format(L"%s|%s|%u|%s|%ux%u %g %u %u", text(&IQTranscodeItemInt::get_InFile).c_str(),
                      text(&IQTranscodeItemInt::get_OutFile).c_str(), pItem.Read(&IQTranscodeItemInt::get_Format),
                      text(&IQTranscodeItemInt::get_QCProductCode).c_str(), nWidth, nHeight, fFramerate, nBitrate,
                      pItem.Read(&IQTranscodeItemInt::AudioStreams));
    }

    // An item whose parameters are "10x20 2.5 30 4".
    CItemPtr FilledItem(ULONG nFormat)
    {
        auto pItem = MakeJob(L"in", L"out", 0).As<IQTranscodeItemInt>();
        pItem->put_Format(nFormat);
        pItem->put_QCProductCode(_bstr_t(L"code"));
        // Both setters answer into m_bResult, so the audio call's answer replaces the video
        // call's.
        pItem->SetVideoParams(10, 20, 2.5, 30, &m_bResult);
        pItem->SetAudioParams(0, _variant_t(4L), &m_bResult);
        return pItem;
    }

    // Comes before m_pItem, whose initializer already needs COM.
    CComApartment m_Apartment;
    CItemPtr m_pItem = NewItem();
    // VARIANT_TRUE is -1 and VARIANT_FALSE is 0, so a 1 still found here means that no answer was
    // written.
    VARIANT_BOOL m_bResult = 1; // neither of the two answers
};
