// What the Emuzed components add to the common ones: encoders that are set through a property bag, and a
// multiplexer that writes its own file.
#pragma once

#include "standins/codecs/FileSink.h"
#include "standins/codecs/MediaObject.h"
#include "standins/codecs/Multiplexer.h"
#include "standins/media/AudioEncoder.h"
#include "standins/media/VideoEncoder.h"

#include <cmath>
#include <string_view>

// Every property is a number, of any VARIANT type; an empty VARIANT is 0, which leaves the choice to the encoder.
template <class Codec>
class CEmuzedEncoder : public CWith<CCodecBehind<CMediaObject, Codec>, IPropertyBag> {
public:
    using CWith<CCodecBehind<CMediaObject, Codec>, IPropertyBag>::CWith;

    STDMETHODIMP Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_NOTIMPL; }

    STDMETHODIMP Write(LPCOLESTR pszName, VARIANT* pValue) override
    {
        return this->Locked([&] {
            _variant_t number;
            ThrowIfFailed(VariantChangeType(&number, &Deref(pValue), 0, VT_R8));
            if (number.dblVal < 0 || number.dblVal > UINT_MAX || std::isnan(number.dblVal))
                return E_INVALIDARG;
            return SetProperty(&Deref(pszName), number.dblVal) ? S_OK : E_INVALIDARG;
        });
    }

protected:
    // False for a name that the encoder does not have.
    virtual bool SetProperty(std::wstring_view strName, double fValue) = 0;
};

class CEmuzedVideoEncoder : public CEmuzedEncoder<CVideoEncoder> {
public:
    using CEmuzedEncoder::CEmuzedEncoder;

private:
    bool SetProperty(std::wstring_view strName, double fValue) override;
};

class CEmuzedAudioEncoder : public CEmuzedEncoder<CAudioEncoder> {
public:
    using CEmuzedEncoder::CEmuzedEncoder;

private:
    bool SetProperty(std::wstring_view strName, double fValue) override;
};

class CEmuzedMultiplexer : public CFileSink<CMultiplexer> {
public:
    using CFileSink::CFileSink;

private:
    void WriteBytes(int64_t nPosition, std::span<const uint8_t> bytes) override { WriteFileAt(nPosition, bytes); }
    void OnEnded() override { CompleteFile(); }
};
