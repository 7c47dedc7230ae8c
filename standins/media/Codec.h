// A decoder or an encoder, whatever face it shows to the graph: one stream in, one stream out.
#pragma once

#include "standins/media/StreamFormat.h"

#include <functional>

using PacketSink = std::function<void(CPacket)>;

// One pass over a stream.
class CCodecRun {
public:
    virtual ~CCodecRun() = default;

    virtual void Process(CPacket pPacket) = 0;
    // Gives out all that is still held back. Nothing may follow.
    virtual void Drain() = 0;
};

class CCodec {
public:
    virtual ~CCodec() = default;

    virtual bool Accepts(const SStreamFormat& input) const = 0;
    // What can be made of an accepted input, the best first.
    virtual std::vector<SStreamFormat> Offer(const SStreamFormat& input) const = 0;
    virtual std::unique_ptr<CCodecRun> Open(const SStreamFormat& input, const SStreamFormat& output,
                                            PacketSink sink) const = 0;
};
