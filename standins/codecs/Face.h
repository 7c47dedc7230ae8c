// The pieces from which the classes of the DLL are put together.
#pragma once

#include "platform/ComObject.h"
#include "standins/codecs/MediaTypes.h"
#include "standins/media/Codec.h"

// What every stand-in is told when it is created.
struct SIdentity {
    CLSID clsid;
    EVendor vendor;
};

// A class with further interfaces, whose methods a derived class supplies.
template <class Base, class... Interfaces>
class CWith : public Base, public Interfaces... {
public:
    using Base::Base;

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        const HRESULT hr = QueryAmong<Interfaces...>(this, riid, ppv);
        return SUCCEEDED(hr) ? hr : Base::InternalQueryInterface(riid, ppv);
    }
};

// A codec behind one of its two faces, CTransformFilter or CMediaObject.
template <class Face, class Codec>
class CCodecBehind : public Face {
public:
    template <class... Args>
    explicit CCodecBehind(const SIdentity& identity, Args... codecArgs) : Face(identity), m_Codec(codecArgs...)
    {
    }

protected:
    const CCodec& GetCodec() const override { return m_Codec; }

    Codec m_Codec;
};
