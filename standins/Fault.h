// Faults that a test host asks of the stand-ins, so that the server meets outside components that break. Before a
// job, the host names one class and one stage in the environment variable QSTANDIN_FAULT:
//
//   {CLSID} connect N    after N connections that the class's objects are asked to make, every further one is refused
//   {CLSID} stream N     after N calls on the stream (samples, property values, events), every further one fails
//
// N may be left out for 0. The calls are counted over all objects of the class, from the moment that the variable takes
// this value. A stand-in that fails on request sets QSTANDIN_FAULT_MET to 1. Refusing to create a class is the host's
// own affair, since it can do that for any class, Windows' own included, with a class object of its own.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

enum class EFaultStage { Connect, Stream };

namespace fault_detail {

struct SRequest {
    std::wstring strText;
    CLSID clsid{};
    EFaultStage eStage = EFaultStage::Connect;
    long nPasses = 0;
    std::atomic<long> nCalls = 0;
};

// The request that the variable holds now; the same object for as long as the text stays the same.
inline std::shared_ptr<SRequest> ReadRequest()
{
    static std::mutex s_Mutex;
    static std::shared_ptr<SRequest> s_pLast;

    wchar_t szText[128] = {};
    const DWORD nLength = GetEnvironmentVariableW(L"QSTANDIN_FAULT", szText, std::size(szText));
    if (nLength == 0 || nLength >= std::size(szText))
        return nullptr;

    const std::scoped_lock lock(s_Mutex);
    if (!s_pLast || s_pLast->strText != szText) {
        auto pRequest = std::make_shared<SRequest>();
        pRequest->strText = szText;
        std::wistringstream words(pRequest->strText);
        std::wstring strClass;
        std::wstring strStage;
        words >> strClass >> strStage >> pRequest->nPasses;
        if (FAILED(CLSIDFromString(strClass.c_str(), &pRequest->clsid)))
            return nullptr;
        pRequest->eStage = strStage == L"stream" ? EFaultStage::Stream : EFaultStage::Connect;
        s_pLast = std::move(pRequest);
    }
    return s_pLast;
}

} // namespace fault_detail

// Whether this call of an object of the class is to fail. Any thread may ask.
inline bool IsFaultAsked(REFCLSID clsid, EFaultStage eStage) noexcept
{
    try {
        const auto pRequest = fault_detail::ReadRequest();
        if (!pRequest || pRequest->clsid != clsid || pRequest->eStage != eStage)
            return false;
        if (++pRequest->nCalls <= pRequest->nPasses)
            return false;
        SetEnvironmentVariableW(L"QSTANDIN_FAULT_MET", L"1");
        return true;
    } catch (...) {
        return false;
    }
}
