// Stream formats as DirectShow media types, and back.
#pragma once

#include "platform/DirectShow.h"
#include "standins/media/StreamFormat.h"

#include <optional>

// Each vendor has subtypes of its own for the codecs of MP4 and 3GPP files.
enum class EVendor { None, Dicas, Aricent };

// The format block is the usual VIDEOINFOHEADER or WAVEFORMATEX with the codec's extra data. Behind it, where other
// filters do not look, stand the facts that those records have no field for.
CMediaType ToMediaType(const SStreamFormat& format, EVendor vendor);
std::vector<CMediaType> ToMediaTypes(const std::vector<SStreamFormat>& formats, EVendor vendor);

// Understands the stand-ins' own types, and plain decoded video and audio from any filter.
std::optional<SStreamFormat> ToStreamFormat(const CMediaType& type);

// The format of a type that a pin has already agreed to.
SStreamFormat ToAgreedStreamFormat(const CMediaType& type);
