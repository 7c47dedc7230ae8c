// A COM enumerator over a snapshot of a list.
#pragma once

#include "platform/ComObject.h"

#include <algorithm>
#include <vector>

// An element as the caller of an enumerator gets it, to release or free. Other kinds of element bring an overload.
template <class Interface>
Interface* HandOut(CComPtr<Interface> pElement)
{
    return pElement.Detach();
}

template <class Interface, class Element>
class CEnumerator : public CComObjectRoot, public Interface {
public:
    CEnumerator(std::vector<Element> elements, size_t nNext) : m_Elements(std::move(elements)), m_nNext(nNext) {}

    static void Make(std::vector<Element> elements, Interface** ppEnum, size_t nNext = 0)
    {
        Interface*& pEnum = Deref(ppEnum);
        pEnum = CComObject<CEnumerator>::Create(std::move(elements), nNext).Detach();
    }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<Interface>(this, riid, ppv); }

    STDMETHODIMP Next(ULONG nWanted, decltype(HandOut(Element()))* pElements, ULONG* pnFetched) override
    {
        return ComCall([&] {
            ULONG nFetched = 0;
            for (; nFetched < nWanted && m_nNext < m_Elements.size(); ++nFetched)
                (&Deref(pElements))[nFetched] = HandOut(m_Elements[m_nNext++]);
            if (pnFetched)
                *pnFetched = nFetched;
            return nFetched == nWanted ? S_OK : S_FALSE;
        });
    }

    STDMETHODIMP Skip(ULONG nWanted) override
    {
        const size_t nSkipped = std::min<size_t>(nWanted, m_Elements.size() - m_nNext);
        m_nNext += nSkipped;
        return nSkipped == nWanted ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() override
    {
        m_nNext = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(Interface** ppEnum) override
    {
        return ComCall([&] { Make(m_Elements, ppEnum, m_nNext); });
    }

private:
    std::vector<Element> m_Elements;
    size_t m_nNext;
};
