// FFmpeg's packets as media samples. Between two stand-ins the packet itself travels, uncopied and with its
// decoding time and side data; any other filter sees an ordinary sample.
#pragma once

#include "platform/DirectShow.h"
#include "standins/media/Ffmpeg.h"

CComPtr<IMediaSample> ToSample(CPacket pPacket);
CPacket ToPacket(IMediaSample& sample);
