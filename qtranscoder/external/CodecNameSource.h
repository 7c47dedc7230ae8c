// The mark of a vendor's source filter, whose media subtypes name the codecs of the file. It is never called.
#pragma once

#include "platform/Guid.h"

#include <unknwn.h>

struct ICodecNameSource : IUnknown {};
DECLARE_INTERFACE_ID(ICodecNameSource, "EFCA62A9-06B3-41FA-9BF0-6794A83D315D")
