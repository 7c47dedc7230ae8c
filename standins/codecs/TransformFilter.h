// A codec as a DirectShow filter, with the pins "In" and "Out".
#pragma once

#include "standins/codecs/Face.h"
#include "standins/filter/Filter.h"

class CTransformFilter : public CFilter {
public:
    explicit CTransformFilter(const SIdentity& identity);

protected:
    virtual const CCodec& GetCodec() const = 0;
    // On the streaming thread, for each sample that leaves and after the last.
    virtual void OnDelivered(REFERENCE_TIME) {}
    virtual void OnEnded() {}

    // Raises VFW_E_NOT_CONNECTED while there is none.
    SStreamFormat GetInput() const;

private:
    class CIn;
    class COut;

    void OnStart() override;
    void OnStop() noexcept override { m_pRun.reset(); }
    HRESULT Process(IMediaSample& sample);
    void Drain();
    void Deliver(CPacket pPacket);

    const EVendor m_Vendor;
    CInputPin& m_Input;
    COutputPin& m_Output;
    std::unique_ptr<CCodecRun> m_pRun; // null while the output leads nowhere
    HRESULT m_hrDelivery = S_OK;
};
