// Makes a filter an end of the graph: the graph asks it for length and position, and waits for its EC_COMPLETE.
#pragma once

#include "standins/filter/Filter.h"

template <class Base>
class CRenderer : public Base, public IAMFilterMiscFlags, public CSeeking {
public:
    using Base::Base;

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        const HRESULT hr = QueryAmong<IAMFilterMiscFlags, IMediaSeeking>(this, riid, ppv);
        return SUCCEEDED(hr) ? hr : Base::InternalQueryInterface(riid, ppv);
    }

    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

protected:
    void Complete() noexcept
    {
        m_bComplete = true;
        ReportCompletion();
    }

    // The graph counts completions afresh each time that it starts to run.
    void OnRun() override
    {
        Base::OnRun();
        ReportCompletion();
    }

    void OnPause() noexcept override
    {
        Base::OnPause();
        m_bReported = false;
    }

    void OnStop() noexcept override
    {
        Base::OnStop();
        m_bComplete = m_bReported = false;
    }

    REFERENCE_TIME Duration() override { return this->GetStreamDuration(); }
    REFERENCE_TIME Position() override { return this->GetStreamPosition(); }

private:
    void ReportCompletion() noexcept
    {
        if (m_bComplete && this->IsRunning() && !m_bReported.exchange(true))
            this->NotifyGraph(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
    }

    std::atomic<bool> m_bComplete = false;
    std::atomic<bool> m_bReported = false;
};
