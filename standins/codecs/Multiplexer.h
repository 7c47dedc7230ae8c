// The filter side of the MP4 multiplexer: there is always one free input pin. A derived class says where the bytes go.
#pragma once

#include "standins/codecs/Face.h"
#include "standins/filter/Filter.h"
#include "standins/media/Muxer.h"

class CMultiplexer : public CFilter {
public:
    explicit CMultiplexer(const SIdentity& identity);

    // How far the slowest stream has come.
    REFERENCE_TIME GetStreamPosition() override { return m_nPosition; }

protected:
    // All on a streaming thread.
    virtual void WriteBytes(int64_t nPosition, std::span<const uint8_t> bytes) = 0;
    virtual void OnDelivered(REFERENCE_TIME) {}
    virtual void OnEnded() = 0;

    void OnStop() noexcept override { m_pMuxer.reset(); }
    void OnStart() override;

private:
    class CStreamPin;

    void KeepOnePinFree();
    CMuxer& GetMuxer();
    void Write(CStreamPin& pin, CPacket pPacket);
    void End(CStreamPin& pin);

    std::vector<CStreamPin*> m_Inputs;
    std::vector<CStreamPin*> m_Streams; // the connected inputs, in the order of the file's tracks
    std::unique_ptr<CMuxer> m_pMuxer;
    std::atomic<REFERENCE_TIME> m_nPosition = 0;
};
