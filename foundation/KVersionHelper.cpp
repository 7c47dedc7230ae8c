#include "foundation/KVersionHelper.h"

#include "foundation/KFrame.h"
#include "foundation/KString.h"

#include <algorithm>

constexpr CKSource kSource{L".\\KVersionHelper", L"CKVersionHelper"};

OSVERSIONINFOW& CKVersionHelper::GetVersion(OSVERSIONINFOW& info)
{
    kSource.Guard(L"GetVersion", [&](const CKFrame& frame) {
        info = {};
        info.dwOSVersionInfoSize = sizeof info;
        frame.CheckWin32(GetVersionExW(&info));
    });
    return info;
}

bool CKVersionHelper::IsWindowsVistaOrNewer()
{
    return kSource.Guard(L"IsWindowsVistaOrNewer", [] {
        constexpr DWORD kVista = 6;
        OSVERSIONINFOW info;
        return GetVersion(info).dwMajorVersion >= kVista;
    });
}

int CKVersionHelper::Compare(const std::wstring& strLeft, const std::wstring& strRight)
{
    return kSource.Guard(L"Compare", [&] {
        std::vector<std::wstring> left = CKStringHelper::TokenizeString(strLeft, L".");
        std::vector<std::wstring> right = CKStringHelper::TokenizeString(strRight, L".");
        const size_t nParts = std::max(left.size(), right.size());
        left.resize(nParts);
        right.resize(nParts);
        for (size_t i = 0; i < nParts; ++i) {
            const int nLeft = _wtoi(left[i].c_str());
            const int nRight = _wtoi(right[i].c_str());
            if (nLeft != nRight)
                return nLeft < nRight ? -1 : 1;
        }
        return 0;
    });
}
