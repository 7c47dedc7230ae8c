#include "foundation/KTime.h"

#include "foundation/KFrame.h"
#include "platform/Handle.h"
#include "platform/WideString.h"

constexpr CKSource kSource{L".\\KTime", L"CKTime"};

DATE CKTime::SystemTimeToVariantTime(const SYSTEMTIME& time)
{
    return kSource.Guard(L"SystemTimeToVariantTime", [&](const CKFrame& frame) {
        SYSTEMTIME writable = time;
        DATE fDate = 0;
        if (!::SystemTimeToVariantTime(&writable, &fDate))
            throw frame.Error(L"Time conversion failed.", EKError_TimeConversion);
        return fDate;
    });
}

DATE CKTime::GetLocalTimeAsOleDate()
{
    return kSource.Guard(L"GetLocalTimeAsOleDate", [] {
        SYSTEMTIME now;
        GetLocalTime(&now);
        return SystemTimeToVariantTime(now);
    });
}

std::wstring CKTime::FormatDate(DATE fDate, DWORD nFlags)
{
    const auto format = [&]() -> std::wstring {
        BSTR strText = nullptr;
        if (FAILED(VarBstrFromDate(fDate, LOCALE_USER_DEFAULT, nFlags, &strText)))
            return L"Invalid DateTime";
        return ToString(COwned<BSTR, SysFreeString>(strText).get());
    };
    const auto nameDate = [&](CKException& exception) { exception.AddParameter(L"Date", Format(L"%0.16f", fDate)); };
    return kSource.Guard(L"FormatDate", [&](const CKFrame& frame) { return frame.Annotated(format, nameDate); });
}
