// Describing files from several threads, through the registered server.
#include "qtranscoder/QCodecVendor.h"
#include "tests/windows/fileinfo/Description.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/Files.h"

#include <gmock/gmock.h>

#include <future>

namespace {

std::wstring Describe(const CComPtr<IQTranscoder>& pTranscoder, const std::wstring& strPath)
{
    CComPtr<IQItem> pItem;
    pTranscoder.Check(pTranscoder->GetInputFileInfo(_bstr_t(strPath.c_str()), pItem.Put()));
    return Summarise(pItem);
}

// Runs the work on four threads at once, and passes on what it throws.
void OnSeveralThreads(const std::function<void(int)>& work)
{
    std::future<void> threads[4];
    for (int i = 0; auto& thread : threads) {
        thread = std::async(std::launch::async, [&work, nThread = i++] {
            const CComApartment apartment;
            work(nThread);
        });
    }
    for (auto& thread : threads)
        thread.get();
}

TEST(FileInfoThreads, AllGetTheSameAnswersBesideARunningJob)
{
    const CComApartment apartment;
    const CScratchDirectory directory;
    const std::wstring strClip = L"" QT_EXAMPLES "clip.avi";
    const auto pBusy = CComPtr<IQTranscoder>::Create(CLSID_QTranscoder);
    const auto run = [&](const wchar_t* pszOutput) {
        pBusy.Check(pBusy->Init(MakeJob(strClip, directory / pszOutput, EQTranscodeOutFormat_MPEG4_QCIF_15_192)));
        return RunTranscode(pBusy);
    };
    ASSERT_EQ(run(L"first.mp4"), EQTranscodeResult_Completed);

    // The job's own input, a vendor's source, the graph route and an image.
    const std::wstring paths[] = {strClip, directory / L"first.mp4",
                                  directory.Write(L"avi.wmv", ReadFileBytes(strClip)), L"" QT_EXAMPLES "picture.png"};
    std::map<std::wstring, std::wstring> answers;
    for (const std::wstring& strPath : paths)
        ASSERT_THAT(answers[strPath] = Describe(pBusy, strPath), testing::HasSubstr(L"Width="));

    // The job cannot end while its listener is busy with its progress.
    bool bDescribed = false;
    const CEventRecorder recorder(pBusy, [&](const STranscodeEvent& event) {
        if (event.GetType() != EQTranscodeEvent_Progress || std::exchange(bDescribed, true))
            return;
        EXPECT_NO_THROW(OnSeveralThreads([&](int nThread) {
            const auto pTranscoder = nThread < 2 ? pBusy : CComPtr<IQTranscoder>::Create(CLSID_QTranscoder);
            for (int i = 0; i < 5; ++i) {
                for (const auto& [strPath, strAnswer] : answers)
                    EXPECT_EQ(Describe(pTranscoder, strPath), strAnswer);
            }
        }));
    });
    EXPECT_EQ(run(L"second.mp4"), EQTranscodeResult_Completed);
    EXPECT_TRUE(bDescribed);
    EXPECT_EQ(Describe(pBusy, directory / L"second.mp4"), answers[directory / L"first.mp4"]);
}

TEST(FileInfoThreads, VendorNameIsNeverSeenHalfWritten)
{
    g_strCodecName.Set(kVendorDicas);
    OnSeveralThreads([](int nThread) {
        for (int i = 0; i < 100'000; ++i) {
            g_strCodecName.Set(nThread % 2 ? kVendorDicas : kVendorAricent);
            const std::wstring strName = g_strCodecName.Get();
            ASSERT_TRUE(strName == kVendorDicas || strName == kVendorAricent) << strName;
        }
    });
}

} // namespace
