// What the encoders make of the times of their input.
#include "standins/media/AudioEncoder.h"
#include "standins/media/VideoEncoder.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMillisecond = kSecond / 1000;
constexpr int64_t kUnitMilliseconds = 100;

// Each start stands for one packet of 100 ms. The two numbers are the total duration that comes
// out and the time at which the last packet ends.
struct SCase {
    const char* pszName;
    std::vector<int64_t> startsInMilliseconds;
    int nFilledMilliseconds; // what the packets that come out hold in all
    int nEndMilliseconds;
};

// In "a hole" the gap from 200 to 2000 is filled, so 2100 come out. In "a step back" the repeated
// 100 and 200 are dropped and 300 goes on to 400. The leap of a day is too long to fill: three
// packets give 300, yet the end still moves to 86,400,100.
const SCase kCases[] = {
    {"steady", {0, 100, 200}, 300, 300},
    {"rounded times", {0, 110, 190}, 300, 300},
    {"starts late", {500, 600}, 700, 700},
    {"starts before zero", {-200, -100, 0, 100}, 200, 200},
    {"a hole", {0, 100, 2000}, 2100, 2100},
    {"a step back", {0, 100, 200, 100, 200, 300}, 400, 400},
    {"a leap of a day", {0, 100, 86'400'000}, 300, 86'400'100},
};

// nTolerance applies to the filled total only; the end must be right to 1 ms.
void ExpectTimes(const CCodec& encoder, const SStreamFormat& input, size_t nUnitBytes, int nTolerance)
{
    for (const SCase& row : kCases) {
        int64_t nFilled = 0;
        int64_t nEnd = 0;
        const auto pRun = encoder.Open(input, encoder.Offer(input).front(), [&](CPacket pPacket) {
            nFilled += pPacket->pts < 0 ? 0 : pPacket->duration; // before zero is the encoder's own lead-in
            nEnd = pPacket->pts + pPacket->duration;
        });
        for (const int64_t nStart : row.startsInMilliseconds) {
            CPacket pPacket = NewPacket(std::vector<uint8_t>(nUnitBytes));
            pPacket->pts = nStart * kMillisecond;
            pPacket->duration = kUnitMilliseconds * kMillisecond;
            pRun->Process(std::move(pPacket));
        }
        // Brings out the packets that the encoder still holds, without which both sums would fall
        // short.
        pRun->Drain();
        const int64_t nFilledMilliseconds = nFilled / kMillisecond;
        const int64_t nEndMilliseconds = nEnd / kMillisecond;
        EXPECT_NEAR(nFilledMilliseconds, row.nFilledMilliseconds, nTolerance) << row.pszName;
        EXPECT_NEAR(nEndMilliseconds, row.nEndMilliseconds, 1) << row.pszName;
    }
}

TEST(EncoderTiming, VideoFillsHolesAndDropsOverlaps)
{
    SStreamFormat input;
    input.kind = AVMEDIA_TYPE_VIDEO;
    input.nLayout = AV_PIX_FMT_YUV420P;
    input.nWidth = input.nHeight = 16;
    // 1000 / 100 is 10 frames a second, so one frame lasts as long as one packet.
    input.frameRate = {1000 / kUnitMilliseconds, 1};
    ExpectTimes(CVideoEncoder(AV_CODEC_ID_H264), input, input.GetUnitSize(), kUnitMilliseconds);
}

TEST(EncoderTiming, AudioFillsHolesAndDropsOverlaps)
{
    SStreamFormat input;
    input.kind = AVMEDIA_TYPE_AUDIO;
    input.nLayout = AV_SAMPLE_FMT_S16;
    input.nSampleRate = 48000;
    input.nChannels = 1;
    // 48000 * 100 / 1000 makes 4800 units for each packet of 100 ms.
    ExpectTimes(CAudioEncoder(), input, input.GetUnitSize() * input.nSampleRate * kUnitMilliseconds / 1000, 25);
}

} // namespace
