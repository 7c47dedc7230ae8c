// Stands in for the Windows Media metadata editor, which Wine lacks. It reads the codec list and edits nothing.
#include "platform/ComObject.h"
#include "platform/Handle.h"
#include "qtranscoder/external/WindowsMedia.h"
#include "standins/wine/wmvcore/CodecList.h"

#include <nserror.h>

#include <algorithm>

namespace {

// Tells the length of a field and, given a buffer, fills it.
template <class String, class Element>
void HandOut(const String& field, WORD* pnLength, Element* pBuffer)
{
    // The length goes in as the room in the buffer, in elements, and comes out as the length of
    // the field. For a field of 5, a null buffer just yields 5, room for 3 yields 5 and an error,
    // and room for 5 gets the copy. No terminator is added. The cast loses nothing, as the lengths
    // were read from 16-bit counts.
    const WORD nRoom = std::exchange(Deref(pnLength), static_cast<WORD>(field.size()));
    if (!pBuffer)
        return;
    if (nRoom < field.size())
        ThrowComError(NS_E_SDK_BUFFERTOOSMALL);
    std::ranges::copy(field, pBuffer);
}

WMT_CODEC_INFO_TYPE TypeOf(const SListedCodec& codec)
{
    if (codec.nKind == SListedCodec::kVideo)
        return WMT_CODECINFO_VIDEO;
    // A kind other than the two known ones is passed on as unknown and does not fail the call.
    return codec.nKind == SListedCodec::kAudio ? WMT_CODECINFO_AUDIO : WMT_CODECINFO_UNKNOWN;
}

// Open reads the whole codec list into memory, and the codec calls answer from there without the
// file. A host can ask for the count, then call GetCodecInfo twice for each entry: with null
// buffers to learn the lengths, and again with buffers of that size.
class CMetadataEditor : public CComObjectRoot, public IWMMetadataEditor2, public IWMHeaderInfo3 {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        // The older interfaces are named beside the newer ones that derive from them, so that a
        // host can ask for any of the five.
        return QueryAmong<IWMMetadataEditor, IWMMetadataEditor2, IWMHeaderInfo, IWMHeaderInfo2, IWMHeaderInfo3>(
            this, riid, ppv);
    }

    // Sharing for reading only makes this fail while another handle has the file open for writing.
    STDMETHODIMP Open(const WCHAR* pszFilename) override { return OpenEx(pszFilename, GENERIC_READ, FILE_SHARE_READ); }

    STDMETHODIMP OpenEx(const WCHAR* pszFilename, DWORD nDesiredAccess, DWORD nShareMode) override
    {
        return ComCall([&] {
            const CHandle hFile =
                AdoptHandle(CreateFileW(pszFilename, nDesiredAccess, nShareMode, nullptr, OPEN_EXISTING, 0, nullptr));
            if (!hFile)
                return HRESULT_FROM_WIN32(GetLastError());
            // The list is replaced only once the new one has been read in full. If opening or
            // reading fails, the former list stays.
            m_Codecs = ReadCodecList(hFile.get());
            return S_OK;
        });
    }

    STDMETHODIMP Close() override
    {
        m_Codecs.clear();
        return S_OK;
    }

    STDMETHODIMP GetCodecInfoCount(DWORD* pnCount) override
    {
        return ComCall([&] { Deref(pnCount) = static_cast<DWORD>(m_Codecs.size()); });
    }

    STDMETHODIMP GetCodecInfo(DWORD nIndex, WORD* pnName, WCHAR* pszName, WORD* pnDescription, WCHAR* pszDescription,
                              WMT_CODEC_INFO_TYPE* peType, WORD* pnBytes, BYTE* pBytes) override
    {
        // With no file open the list is empty, so this turns down every index.
        if (nIndex >= m_Codecs.size())
            return E_INVALIDARG;
        return ComCall([&] {
            const SListedCodec& codec = m_Codecs[nIndex];
            Deref(peType) = TypeOf(codec);
            // The three fields are handed out in turn. If one buffer is too small, the call stops
            // there: the fields before it are filled already, and the lengths after it are not yet
            // told.
            HandOut(codec.strName, pnName, pszName);
            HandOut(codec.strDescription, pnDescription, pszDescription);
            HandOut(codec.strInformation, pnBytes, pBytes);
        });
    }

    // clang-format off
    STDMETHODIMP Flush() override { return E_NOTIMPL; }
    // Attributes, markers and scripts are refused for reading as for writing, and the caller's
    // variables stay as they were.
    STDMETHODIMP GetAttributeCount(WORD, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAttributeByIndex(WORD, WORD*, WCHAR*, WORD*, WMT_ATTR_DATATYPE*, BYTE*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAttributeByName(WORD*, LPCWSTR, WMT_ATTR_DATATYPE*, BYTE*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAttribute(WORD, LPCWSTR, WMT_ATTR_DATATYPE, const BYTE*, WORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetMarkerCount(WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMarker(WORD, WCHAR*, WORD*, QWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP AddMarker(LPCWSTR, QWORD) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveMarker(WORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetScriptCount(WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetScript(WORD, WCHAR*, WORD*, WCHAR*, WORD*, QWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP AddScript(LPCWSTR, LPCWSTR, QWORD) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveScript(WORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetAttributeCountEx(WORD, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAttributeIndices(WORD, LPCWSTR, WORD*, WORD*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAttributeByIndexEx(WORD, WORD, LPWSTR, WORD*, WMT_ATTR_DATATYPE*, WORD*, BYTE*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP ModifyAttribute(WORD, WORD, WMT_ATTR_DATATYPE, WORD, const BYTE*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddAttribute(WORD, LPCWSTR, WORD*, WMT_ATTR_DATATYPE, WORD, const BYTE*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteAttribute(WORD, WORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddCodecInfo(LPCWSTR, LPCWSTR, WMT_CODEC_INFO_TYPE, WORD, BYTE*) override { return E_NOTIMPL; }
    // clang-format on

private:
    // In the order of the file, which is also the order of the indexes. Empty before the first
    // successful Open and after Close.
    std::vector<SListedCodec> m_Codecs;
};

} // namespace

// The caller gets the editor interface, and reaches the codec calls by querying that for
// IWMHeaderInfo2 or IWMHeaderInfo3.
HRESULT WINAPI WMCreateEditor(IWMMetadataEditor** ppEditor)
{
    return CComObject<CMetadataEditor>::CreateInstance(nullptr, __uuidof(IWMMetadataEditor),
                                                       reinterpret_cast<void**>(ppEditor));
}
