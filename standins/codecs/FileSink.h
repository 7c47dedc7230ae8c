// Makes a filter the end of the graph that writes a file. The file is created when the filter starts.
#pragma once

#include "standins/codecs/Face.h"
#include "standins/codecs/File.h"
#include "standins/filter/Renderer.h"

// The base may be a multiplexer, which writes what it makes, or a plain filter, which writes what
// its pin receives.
template <class Base>
class CFileSink : public CWith<CRenderer<Base>, IFileSinkFilter> {
    using Super = CWith<CRenderer<Base>, IFileSinkFilter>;

public:
    using Super::Super;

    STDMETHODIMP SetFileName(LPCOLESTR pszPath, const AM_MEDIA_TYPE*) override
    {
        return this->Locked([&] {
            // OnStart opens the file by this name, so a later change would not reach the file
            // being written.
            if (!this->IsStopped())
                return VFW_E_NOT_STOPPED;
            m_strPath = &Deref(pszPath);
            return S_OK;
        });
    }

    STDMETHODIMP GetCurFile(LPOLESTR* ppszPath, AM_MEDIA_TYPE* pType) override
    {
        return this->Locked([&] { return HandOutFileName(m_strPath, ppszPath, pType); });
    }

protected:
    void WriteFileAt(int64_t nPosition, std::span<const uint8_t> bytes)
    {
        if (!m_File)
            ThrowComError(VFW_E_NOT_RUNNING);
        m_File->Write(nPosition, bytes);
    }

    void CompleteFile() noexcept
    {
        // Closed first, so that whoever learns of the completion finds the file already released.
        m_File.reset();
        this->Complete();
    }

private:
    void OnStart() override
    {
        Super::OnStart();
        m_File.emplace(m_strPath);
    }

    void OnStop() noexcept override
    {
        Super::OnStop();
        // Closes a file that was stopped before its end; after CompleteFile this does nothing.
        m_File.reset();
    }

    std::wstring m_strPath;
    // Holds a file only from the start until completion or stop.
    std::optional<COutputFile> m_File;
};
