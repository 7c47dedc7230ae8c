#include "foundation/KLogBase.h"

#include "foundation/KException.h"
#include "platform/WideString.h"

namespace {

std::wstring DescribeCaught(const wchar_t* pszOperation)
{
    try {
        throw;
    } catch (const CKException& exception) {
        return Format(L"Error in logging function %s : \n%s", pszOperation, exception.GetDescription().c_str());
    } catch (...) {
        return Format(L"Access violation in logging function %s", pszOperation);
    }
}

} // namespace

void ReportLoggingFailure(const wchar_t* pszOperation) noexcept
{
    // Without the memory for this text there is nowhere left to report to.
    ComCall([&] { OutputDebugStringW(DescribeCaught(pszOperation).c_str()); });
}
