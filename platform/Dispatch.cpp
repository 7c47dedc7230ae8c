#include "platform/Dispatch.h"

CComPtr<ITypeInfo> CTypeInfoHolder::Get()
{
    // Not the caller's language: a search for another one never finds an English library, while a search for
    // English also finds a neutral one.
    constexpr LCID kEnglish = 0x0409;

    const std::scoped_lock lock(m_Lock);
    if (!m_pTypeInfo) {
        CComPtr<ITypeLib> pLibrary;
        ThrowIfFailed(LoadRegTypeLib(m_Libid, m_nMajor, m_nMinor, kEnglish, pLibrary.Put()));
        ThrowIfFailed(pLibrary->GetTypeInfoOfGuid(m_Iid, m_pTypeInfo.Put()));
    }
    return m_pTypeInfo;
}
