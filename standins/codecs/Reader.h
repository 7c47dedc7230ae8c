// The one reader, as a source filter and as a splitter: an output pin for each stream of a file.
#pragma once

#include "standins/codecs/Face.h"
#include "standins/filter/Filter.h"
#include "standins/filter/Threading.h"
#include "standins/media/Demuxer.h"

// The files that a class of reader takes.
struct SReadable {
    const char* pszContainers; // as CDemuxer wants them
    AVCodecID refusedCodec = AV_CODEC_ID_NONE;
};

// Reads only while the graph runs, so a paused job is held here and everything downstream falls idle.
class CReader : public CFilter {
public:
    CReader(const SIdentity& identity, const SReadable& readable);

protected:
    void Open(std::unique_ptr<CByteSource> pSource);
    void Close() noexcept;

private:
    class CStreamPin;

    void OnRun() override;
    void OnStop() noexcept override;
    bool WaitUntilRunning();
    void Play(std::map<int, CStreamPin*> wanted);

    const EVendor m_Vendor;
    const SReadable m_Readable;
    std::unique_ptr<CByteSource> m_pSource;
    std::unique_ptr<CDemuxer> m_pDemuxer; // null once it has been played
    std::vector<CStreamPin*> m_Outputs;
    CMonitor m_StateChange;
    std::optional<CThread> m_Thread;
};

// Opens a file by its name.
class CFileReader : public CWith<CReader, IFileSourceFilter> {
public:
    using CWith::CWith;

    STDMETHODIMP Load(LPCOLESTR pszPath, const AM_MEDIA_TYPE* pType) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszPath, AM_MEDIA_TYPE* pType) override;

private:
    std::wstring m_strPath;
};

// Pulls a file from the IAsyncReader that its input pin is connected to.
class CSplitter : public CReader {
public:
    CSplitter(const SIdentity& identity, const SReadable& readable);

private:
    class CPullPin;
};
