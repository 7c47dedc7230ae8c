// The dicas filter set, as far as the transcoder calls it. A method named after its slot only keeps the later ones in
// their places.
#pragma once

#include "platform/Guid.h"

#include <unknwn.h>

inline constexpr CLSID CLSID_DicasMP4Reader = "5DC326AB-BC0F-4D70-99AE-95A6BD662CD6"_guid;
inline constexpr CLSID CLSID_DicasMP4Writer = "AAFF4209-42AF-4540-8265-B72599AD1C86"_guid;
inline constexpr CLSID CLSID_DicasH264Decoder = "779C9714-0188-4A82-A47F-6AEE791135BD"_guid;
inline constexpr CLSID CLSID_DicasH264Encoder = "B727DEDA-DFC7-44E1-BBDB-2092676E4BF7"_guid;
inline constexpr CLSID CLSID_DicasMPEG4VideoDecoder = "750A1B9C-5567-461D-A71D-E31EFCD7BF4E"_guid;
inline constexpr CLSID CLSID_DicasMPEG4VideoEncoder = "844E2594-8C4D-4BFF-8BE2-A34F40F85B97"_guid;
inline constexpr CLSID CLSID_DicasAudioDecoder = "7550A929-C97C-40C0-9D96-CC4ED051345D"_guid;
inline constexpr CLSID CLSID_DicasAudioEncoder = "97FCA2EA-4D66-400A-8639-C36D06B7D28F"_guid;
inline constexpr CLSID CLSID_DicasAMRReader = "24620DE0-9B29-4331-BCC9-CB08797088D1"_guid;
inline constexpr CLSID CLSID_DicasAMRDecoder = "5627E159-DB50-4799-8116-0DE03F5225A2"_guid;
inline constexpr CLSID CLSID_DicasAMREncoder = "B9AB3091-228B-4054-A024-A445C8842FF1"_guid;
inline constexpr CLSID CLSID_DicasMultiplexer = "971BD97C-F1AC-4CF0-9D90-8CA41A01E158"_guid;

inline constexpr GUID MEDIASUBTYPE_DicasMP4 = "299E3B08-0EE2-473F-B59C-4B6D91EB8ECC"_guid;
inline constexpr GUID MEDIASUBTYPE_DicasMPEG4Video = "E7D5085C-3752-4E4C-8CB2-A9086A4BD273"_guid;
inline constexpr GUID MEDIASUBTYPE_DicasAVC = "22D0BF9C-2B17-4413-8F95-C04EB3981B28"_guid;
inline constexpr GUID MEDIASUBTYPE_DicasH263 = "2FEEC352-0DAC-4580-B8AE-53ACE151F80C"_guid;
inline constexpr GUID MEDIASUBTYPE_DicasAAC = "2476CBD2-51B6-4593-B26F-637D90378FCA"_guid;
inline constexpr GUID MEDIASUBTYPE_DicasAMR = "CA9A0EDC-38B0-4FA6-B34A-3019543A0C57"_guid;

// A slot whose method and arguments are unknown. Nothing may call it.
#define RESERVED_SLOT(n)                                                                                               \
    STDMETHOD(Reserved##n)()                                                                                           \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }

// clang-format off
struct IDicasVideoFrameSize : IUnknown {
    STDMETHOD(GetSourceSize)(int* pnWidth, int* pnHeight) = 0;
    STDMETHOD(GetSourceAspect)(int* pnX, int* pnY) = 0;
    STDMETHOD(EnableResizing)(int bEnable) = 0;
    RESERVED_SLOT(6)
    STDMETHOD(SetOutputSize)(int nWidth, int nHeight) = 0;
    RESERVED_SLOT(8) RESERVED_SLOT(9) RESERVED_SLOT(10) RESERVED_SLOT(11) RESERVED_SLOT(12) RESERVED_SLOT(13)
    RESERVED_SLOT(14)
    STDMETHOD(SetPixelAspect)(int nX, int nY) = 0;
};
DECLARE_INTERFACE_ID(IDicasVideoFrameSize, "0401105D-7202-4803-B0BD-0D127B558F58")

struct IDicasAVCEncoder : IUnknown {
    STDMETHOD(SetBitrate)(unsigned nBitrate) = 0;
    STDMETHOD(GetBitrate)(unsigned* pnBitrate) = 0;
    RESERVED_SLOT(5) RESERVED_SLOT(6) RESERVED_SLOT(7) RESERVED_SLOT(8) RESERVED_SLOT(9) RESERVED_SLOT(10)
    RESERVED_SLOT(11) RESERVED_SLOT(12)
    STDMETHOD(SetOption13)(int nValue) = 0;
    RESERVED_SLOT(14) RESERVED_SLOT(15) RESERVED_SLOT(16) RESERVED_SLOT(17) RESERVED_SLOT(18) RESERVED_SLOT(19)
    RESERVED_SLOT(20) RESERVED_SLOT(21) RESERVED_SLOT(22)
    STDMETHOD(SetOption23)(int nValue) = 0;
    RESERVED_SLOT(24)
    STDMETHOD(SetOption25)(int nValue) = 0;
    RESERVED_SLOT(26) RESERVED_SLOT(27) RESERVED_SLOT(28)
    STDMETHOD(SetFrameRate)(double fFramerate) = 0;
    RESERVED_SLOT(30) RESERVED_SLOT(31) RESERVED_SLOT(32)
    // profile_idc in bits 16 to 23, level_idc in the low bits (101 for level 1b)
    STDMETHOD(SetProfileLevel)(int nProfileLevel) = 0;
};
DECLARE_INTERFACE_ID(IDicasAVCEncoder, "F0F3B026-4F15-403E-8254-D464154C5212")

struct IDicasVideoRateControl : IUnknown {
    STDMETHOD(SetBitrate)(unsigned nBitrate) = 0;
    RESERVED_SLOT(4) RESERVED_SLOT(5) RESERVED_SLOT(6)
    STDMETHOD(SetBufferDelay)(int nMilliseconds) = 0;
};
DECLARE_INTERFACE_ID(IDicasVideoRateControl, "91E666C4-7502-4D43-BC59-CCFC34E0890C")

struct IDicasVideoFrameRate : IUnknown {
    RESERVED_SLOT(3) RESERVED_SLOT(4) RESERVED_SLOT(5) RESERVED_SLOT(6) RESERVED_SLOT(7) RESERVED_SLOT(8)
    RESERVED_SLOT(9) RESERVED_SLOT(10) RESERVED_SLOT(11) RESERVED_SLOT(12) RESERVED_SLOT(13) RESERVED_SLOT(14)
    RESERVED_SLOT(15) RESERVED_SLOT(16) RESERVED_SLOT(17) RESERVED_SLOT(18) RESERVED_SLOT(19) RESERVED_SLOT(20)
    RESERVED_SLOT(21) RESERVED_SLOT(22) RESERVED_SLOT(23) RESERVED_SLOT(24) RESERVED_SLOT(25) RESERVED_SLOT(26)
    RESERVED_SLOT(27) RESERVED_SLOT(28) RESERVED_SLOT(29) RESERVED_SLOT(30)
    STDMETHOD(SetFrameRate)(double fFramerate) = 0;
};
DECLARE_INTERFACE_ID(IDicasVideoFrameRate, "1288692E-4F81-4FAB-B3AC-06916DAF3ED2")

struct IDicasParameters : IUnknown {
    STDMETHOD(SetParameter)(const char* pszName, const int* pnValue) = 0;
};
DECLARE_INTERFACE_ID(IDicasParameters, "8BE4C429-0AA9-465C-80B8-DE3EAB00057D")

struct IDicasAudioEncoder : IUnknown {
    STDMETHOD(SetBitrate)(unsigned nBitrate) = 0;
};
DECLARE_INTERFACE_ID(IDicasAudioEncoder, "F4F87A0E-D500-49EB-B4FA-DECEACC26C90")

struct IDicasAACEncoder : IUnknown {
    RESERVED_SLOT(3) RESERVED_SLOT(4) RESERVED_SLOT(5) RESERVED_SLOT(6) RESERVED_SLOT(7) RESERVED_SLOT(8)
    RESERVED_SLOT(9) RESERVED_SLOT(10) RESERVED_SLOT(11) RESERVED_SLOT(12) RESERVED_SLOT(13) RESERVED_SLOT(14)
    STDMETHOD(GetSampleRate)(int* pnSampleRate) = 0;
    RESERVED_SLOT(16) RESERVED_SLOT(17)
    STDMETHOD(SetOption18)(int nValue) = 0;
};
DECLARE_INTERFACE_ID(IDicasAACEncoder, "1F675BBA-7821-4794-A6E8-2264B4554C2E")

struct IDicasWriterControl : IUnknown {
    RESERVED_SLOT(3)
    STDMETHOD(SetOption4)(int nValue) = 0;
};
DECLARE_INTERFACE_ID(IDicasWriterControl, "D9096242-B458-44A4-8709-096B35D06CC6")

struct IFilterVersion : IUnknown {
    // Writes the version as dotted text.
    STDMETHOD(GetVersion)(char* pszBuffer, int nSize) = 0;
};
DECLARE_INTERFACE_ID(IFilterVersion, "A9DF2D7B-AA0E-4D21-BEF1-2A205AA9D4AB")
// clang-format on

// What the filters call for every sample that they deliver, on their streaming threads. It is a C++ class, not a COM
// object, and the filters' compiler gives a virtual destructor one slot where GCC gives it two: hence Destroy.
class CMpegableDeliverCB {
public:
    // The deleting destructor: frees the object if bit 0 of the flags is set, and returns its address.
    virtual void* Destroy(unsigned nFlags) = 0;
    virtual HRESULT Notify(int, int, int) { return E_NOTIMPL; }
    virtual HRESULT Deliver(LONGLONG /*nSampleTime*/, int) { return E_NOTIMPL; }
    virtual HRESULT EndOfStream() { return E_NOTIMPL; }

protected:
    ~CMpegableDeliverCB() = default;
};

struct IMpegableDeliver : IUnknown {
    RESERVED_SLOT(3)
    // The filter keeps the plain pointer until it is given null.
    STDMETHOD(SetDeliverCallback)(CMpegableDeliverCB* pCallback) = 0;
};
DECLARE_INTERFACE_ID(IMpegableDeliver, "F6C3EA18-FD42-433F-8AE7-428C56C2DBC7")

#undef RESERVED_SLOT
