#include "qtranscoder/QCodecVendor.h"

#include "foundation/KCOMUtilities.h"
#include "platform/DirectShow.h"
#include "qtranscoder/external/Aricent.h"

#include <dmodshow.h>
#include <dmoreg.h>

CSharedString g_strCodecName;

SCodecVendorProbe ProbeCodecVendor()
{
    const auto pFilter = CKCOMUtils::CreateObject(CLSID_DMOWrapperFilter, nullptr, CLSCTX_ALL).As<IBaseFilter>();
    const auto pWrapper = pFilter.As<IDMOWrapperFilter>();
    if (!pWrapper)
        return {L"", pFilter};
    const bool bLoaded = SUCCEEDED(pWrapper->Init(CLSID_EmuzedMPEG4EncoderDMO, DMOCATEGORY_VIDEO_ENCODER));
    return {bLoaded ? kVendorAricent : kVendorDicas, pFilter};
}
