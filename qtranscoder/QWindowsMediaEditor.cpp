/*
 * Reads the name of the video codec from the header of a Windows Media file. The constructor loads
 * the system's wmvcore.dll and creates the editor, or throws, so an existing object has an editor.
 * Open has to succeed before GetVideoCodec is called, since that reads the header of the opened
 * file.
 */
#include "qtranscoder/QWindowsMediaEditor.h"

#include "platform/WideString.h"

namespace {

// By its full path: a search would also find a file of that name in the host's current directory.
HMODULE LoadSystemLibrary(const std::wstring& strName)
{
    wchar_t szDirectory[MAX_PATH];
    const UINT nLength = GetSystemDirectoryW(szDirectory, MAX_PATH);
    // On success the length excludes the terminator; if the buffer is too small, the result is the
    // size needed. Hence MAX_PATH or more is a failure too.
    if (nLength == 0 || nLength >= MAX_PATH)
        return nullptr;
    // With this flag and a full path, the library's own dependencies are searched for in its
    // directory first.
    return LoadLibraryExW((szDirectory + (L'\\' + strName)).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

struct SCodecEntry {
    WMT_CODEC_INFO_TYPE eType = WMT_CODECINFO_UNKNOWN;
    std::string strInformation;
};

SCodecEntry ReadCodecEntry(const CComPtr<IWMHeaderInfo3>& pHeader, DWORD nIndex)
{
    SCodecEntry entry;
    WORD nName = 0;
    WORD nDescription = 0;
    WORD nBytes = 0;
    const auto read = [&](WCHAR* pszName, WCHAR* pszDescription, char* pBytes) {
        pHeader.Check(pHeader->GetCodecInfo(nIndex, &nName, pszName, &nDescription, pszDescription, &entry.eType,
                                            &nBytes, reinterpret_cast<BYTE*>(pBytes)));
    };
    // The first call, without buffers, only fetches the three lengths. The second fills buffers of
    // those sizes.
    read(nullptr, nullptr, nullptr);
    std::wstring strName(nName, L'\0');
    std::wstring strDescription(nDescription, L'\0');
    entry.strInformation.resize(nBytes);
    read(strName.data(), strDescription.data(), entry.strInformation.data());
    return entry;
}

} // namespace

CQWindowsMediaEditor::CQWindowsMediaEditor() : m_hRuntime(LoadSystemLibrary(L"wmvcore.dll"))
{
    void* pEntry = m_hRuntime ? reinterpret_cast<void*>(GetProcAddress(m_hRuntime.get(), "WMCreateEditor")) : nullptr;
    // A missing library and a missing entry point give the same error.
    if (!pEntry)
        ThrowComError(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    ThrowIfFailed(reinterpret_cast<decltype(&WMCreateEditor)>(pEntry)(m_pEditor.Put()));
}

bool CQWindowsMediaEditor::Open(const std::wstring& strPath)
{
    // OpenEx opens for reading only and lets others read or delete the file meanwhile. Editors
    // without that interface use plain Open.
    if (const auto pEditor2 = m_pEditor.TryAs<IWMMetadataEditor2>())
        return SUCCEEDED(pEditor2->OpenEx(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE));
    return SUCCEEDED(m_pEditor->Open(strPath.c_str()));
}

std::wstring CQWindowsMediaEditor::GetVideoCodec() const
{
    const auto pHeader = m_pEditor.As<IWMHeaderInfo3>();
    const DWORD nEntries = pHeader.Read(&IWMHeaderInfo3::GetCodecInfoCount);
    for (DWORD i = 0; i < nEntries; ++i) {
        const SCodecEntry entry = ReadCodecEntry(pHeader, i);
        // The bytes are cut at the first zero, so "WMV3" followed by zeros gives "WMV3"; without a
        // zero all of them are taken.
        if (entry.eType == WMT_CODECINFO_VIDEO)
            return FromMultiByte(entry.strInformation.substr(0, entry.strInformation.find('\0')));
    }
    return {};
}
