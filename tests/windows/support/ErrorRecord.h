// An error record taken apart for assertions. Where there was no failure, the record has no entries.
#pragma once

#include "foundation/KException.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

struct SErrorEntry {
    int nCode = 0;
    std::wstring strDescription;
    std::wstring strFile;
    std::wstring strFunction;
    std::map<std::wstring, std::wstring> parameters;

    bool operator==(const SErrorEntry&) const = default;
};

struct SErrorRecord {
    std::vector<SErrorEntry> entries; // the oldest first

    // The oldest entry, which says what went wrong; one with code 0 when there is none.
    SErrorEntry First() const;
    // The same for the oldest entry with that code.
    SErrorEntry Find(int nCode) const;
    std::vector<int> Codes() const;
    std::vector<std::wstring> Functions() const;
    // The value in the oldest entry that has the parameter, or "<missing>". Names are stored without spaces.
    std::wstring Parameter(const std::wstring& strName) const;
};

SErrorRecord ParseRecord(const std::wstring& strXML);
SErrorRecord RecordOf(const CKException& exception);

// The record of the CKException that leaves the body.
SErrorRecord RecordRaisedBy(const std::function<void()>& body);

// The record of the COM call that has just returned this result. Takes the thread's error information, and fails the
// test unless the result is E_KLIB_EXCEPTION.
SErrorRecord RecordOfCall(HRESULT hr);

std::ostream& operator<<(std::ostream& out, const SErrorEntry& entry);
std::ostream& operator<<(std::ostream& out, const SErrorRecord& record);
