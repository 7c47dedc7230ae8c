// Seeded mutations of small files of every kind of input: each is described and then transcoded, by both vendors in
// turn and partly at 32 bits, many to a process and several processes side by side. No process may crash or hang,
// every job must end as Completed, NotSupported or with an error record, and every output that completes must decode.
// The figures by kind are printed at the end.
//
// The environment variable MUTANTS=17,42 runs only those mutants, each in a process of its own, and keeps their files
// in build/mutants. MUTATION_SEED=7 makes other mutants than the usual.
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Media.h"
#include "tests/stress/Mutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

constexpr unsigned kUsualSeed = 20'240'517;
constexpr char kOldContent[] = "what the user had at the output path";
constexpr int kMutants = 500;
constexpr size_t kBatchSize = 10;      // mutants to a process
constexpr int kProcesses = 8;          // side by side
constexpr char kMostSeconds[] = "240"; // for a process: ten mutants take well under a minute, even at 32 bits
constexpr int kEveryOnly = 10;         // of so many mutants, one is of a kind that is only described
constexpr int kEvery32Bits = 4;        // of so many pairs of mutants of a kind, one pair runs at 32 bits

enum ERoad { Video, Audio, Image, DescribedOnly };

struct SKind {
    std::string strName; // of the original, whose extension names the kind
    ERoad eRoad;
    std::string strRecipe; // ffmpeg's arguments, where "speech.amr" stands for sox's file; empty for that file itself
};

constexpr char kPicture[] = "-f lavfi -i testsrc2=size=176x144:rate=25:duration=2 ";
constexpr char kSound[] = "-f lavfi -i sine=frequency=700:sample_rate=22050:duration=2 ";
constexpr char kStill[] = "-f lavfi -i testsrc=size=96x72 -frames:v 1 -update 1";

std::string Movie(const std::string& strCodecs)
{
    return std::string(kPicture) + kSound + strCodecs;
}

std::string Song(const std::string& strCodecs)
{
    return kSound + strCodecs;
}

const SKind kKinds[] = {
    {"mpeg1.mpg", Video, Movie("-c:v mpeg1video -b:v 300k -c:a mp2")},
    {"mpeg2.mpg", Video, Movie("-c:v mpeg2video -c:a mp2 -f vob")},
    {"avc.mp4", Video, Movie("-c:v libx264 -preset veryfast -c:a aac -movflags faststart")},
    {"phone.3gp", Video, kPicture + std::string("-i speech.amr -map 0 -map 1 -c:v h263 -c:a copy")},
    {"mpeg4.avi", Video, Movie("-c:v mpeg4 -c:a libmp3lame")},
    {"wmv2.wmv", Video, Movie("-c:v wmv2 -c:a wmav2")},
    {"wmv1.asf", Video, Movie("-c:v wmv1 -c:a wmav1")},
    {"song.mp3", Audio, Song("-c:a libmp3lame -b:a 64k")},
    {"song.wav", Audio, Song("-ac 2 -c:a pcm_s16le")},
    {"song.au", Audio, Song("-c:a pcm_mulaw")},
    {"song.aif", Audio, Song("-c:a pcm_s16be")},
    {"song.m4a", Audio, Song("-c:a aac -movflags faststart")},
    {"speech.amr", Audio, ""},
    {"song.wma", Audio, Song("-c:a wmav2")},
    {"picture.jpg", Image, kStill},
    {"picture.bmp", Image, kStill},
    {"picture.png", Image, kStill},
    {"picture.gif", Image, kStill},
    {"movie.mov", DescribedOnly, Movie("-c:v mpeg4 -c:a aac")},
    {"movie.mkv", DescribedOnly, Movie("-c:v mpeg4 -c:a mp3")},
    {"song.flac", DescribedOnly, Song("")},
    {"picture.tif", DescribedOnly, kStill},
};

constexpr EFormat kVideoFormats[] = {MPEG4_QCIF_15_192, MPEG4_QVGA_15_384, MPEG4_QVGA_15_384_AVC, MPEG4, MPEG4_AVC};
constexpr EFormat kAudioFormats[] = {AAC, AAC_64, AAC_128};
constexpr EFormat kImageFormats[] = {JPG, BMP, PNG, GIF};
constexpr const char* kImageExtensions[] = {".jpg", ".bmp", ".png", ".gif"};

fs::path MakeOriginal(const SKind& kind)
{
    fs::path speech = SoxFixture("speech.amr", Split("-n -r 8000 -c 1 -t amr-nb"), Split("synth 2 sine 440"));
    if (kind.strRecipe.empty())
        return speech;
    CArguments arguments = Split(kind.strRecipe);
    std::ranges::replace(arguments, std::string("speech.amr"), speech.string());
    return FfmpegFixture(kind.strName, arguments);
}

// One mutant, what is done with it, and what came of that.
struct SCase {
    int nIndex = 0;
    const SKind* pKind = nullptr;
    SMutant mutant;
    SMachine machine;
    fs::path input;
    std::optional<SJob> job; // none for a kind that is only described

    std::string strDescription; // as the driver printed it
    std::string strDescribed;   // the result: "Described", "Failed" or "Crashed"
    std::string strJob;         // "Completed", "NotSupported", "Failed", "Aborted" or "Crashed"
    bool bLostPicture = false;
    std::vector<long> errorCodes; // of the job's record, or else of the description's
    long nWallMs = 0;
    std::vector<std::string> faults;

    std::string GetName() const
    {
        std::ostringstream name;
        name << "mutant " << nIndex << " (" << pKind->strName << ", " << mutant.strWhat << ", " << machine << ")";
        return name.str();
    }
};

// The kinds that are converted come in turn; every tenth mutant is of one that is only described.
const SKind& ChooseKind(int nIndex, int nConverted)
{
    const auto nDescribedOnly = static_cast<int>(std::count_if(
        std::begin(kKinds), std::end(kKinds), [](const SKind& kind) { return kind.eRoad == DescribedOnly; }));
    const int nConvertedKinds = static_cast<int>(std::size(kKinds)) - nDescribedOnly;
    return nIndex % kEveryOnly == kEveryOnly - 1 ? kKinds[nConvertedKinds + nIndex / kEveryOnly % nDescribedOnly]
                                                 : kKinds[nConverted % nConvertedKinds];
}

// nOrdinal counts the mutants of the same kind before this one: the vendors, widths and formats take turns by it.
SCase MakeCase(int nIndex, const SKind& kind, int nOrdinal, const fs::path& directory)
{
    SCase testCase;
    testCase.nIndex = nIndex;
    testCase.pKind = &kind;
    const std::string strExtension = fs::path(kind.strName).extension().string();

    const char* pszSeed = std::getenv("MUTATION_SEED");
    std::seed_seq seed = {pszSeed ? static_cast<unsigned>(std::stoul(pszSeed)) : kUsualSeed,
                          static_cast<unsigned>(nIndex)};
    std::mt19937 random(seed);
    const EMutation eMutation = kAllMutations[random() % std::size(kAllMutations)];
    testCase.mutant = Mutate(ReadFile(MakeOriginal(kind)), strExtension, eMutation, random);

    testCase.machine = {nOrdinal % 2 == 0 ? "dicas" : "aricent"};
    if (nOrdinal / 2 % kEvery32Bits == kEvery32Bits - 1)
        testCase.machine.nBits = 32;

    char szName[16];
    std::snprintf(szName, sizeof szName, "m%03d-", nIndex);
    const std::string strStem = szName + fs::path(kind.strName).stem().string() + "-" + GetName(eMutation);
    testCase.input = directory / (strStem + strExtension);
    WriteFile(testCase.input, testCase.mutant.strBytes);

    const auto pick = [&](const auto& choices) { return static_cast<size_t>(nOrdinal / 2) % std::size(choices); };
    if (kind.eRoad == Video)
        testCase.job = SJob{testCase.input, directory / (strStem + ".out.mp4"), kVideoFormats[pick(kVideoFormats)]};
    else if (kind.eRoad == Audio)
        testCase.job = SJob{testCase.input, directory / (strStem + ".out.m4a"), kAudioFormats[pick(kAudioFormats)]};
    else if (kind.eRoad == Image)
        testCase.job =
            SJob{testCase.input, directory / (strStem + ".out" + kImageExtensions[pick(kImageFormats)]),
                 kImageFormats[pick(kImageFormats)], nOrdinal % 3 == 0 ? CArguments{"image=64,64"} : CArguments{}};
    if (testCase.job)
        WriteFile(testCase.job->output, kOldContent);
    return testCase;
}

// The description fails if it leaves the file open.
CArguments GetDescribeStep(const SCase& testCase)
{
    return {"describe", ToWindowsPath(testCase.input), "lock"};
}

// The description, and where there is a job, the job and the description again: the job too must close the file.
std::vector<CArguments> GetSteps(const SCase& testCase)
{
    std::vector<CArguments> steps = {GetDescribeStep(testCase)};
    if (testCase.job) {
        steps.push_back(ToSteps(*testCase.job));
        steps.push_back(GetDescribeStep(testCase));
    }
    return steps;
}

std::vector<SReport> RunSteps(const CArguments& steps, const SMachine& machine)
{
    const CScratch temp;
    return RunDriver(steps, machine, temp.GetPath(), {"timeout", kMostSeconds});
}

std::string FirstLines(const std::string& strText, size_t nLines = 12)
{
    size_t nEnd = 0;
    for (size_t n = 0; n < nLines && nEnd != std::string::npos; ++n)
        nEnd = strText.find('\n', nEnd + 1);
    return strText.substr(0, nEnd);
}

// The error record's codes that say what went wrong, rather than where it passed.
std::vector<long> GetCauses(const std::vector<long>& codes)
{
    constexpr long kTrace = 1005;
    std::vector<long> causes = codes;
    std::erase(causes, kTrace);
    return causes;
}

// A record must not say that the server caught what it cannot have meant to: an access violation, or a standard
// exception that escaped the code that threw it.
void ExpectNoAccident(SCase& testCase, const SReport& report)
{
    constexpr long kUnhandled = 1001;
    constexpr long kStandardException = 1002;
    for (const long nCode : report.errorCodes)
        if (nCode == kUnhandled || nCode == kStandardException)
            testCase.faults.push_back("its record tells of an accident:\n" + report.strTranscript);
}

void JudgeDescription(SCase& testCase, const SReport& report)
{
    testCase.strDescription = report.strTranscript;
    testCase.strDescribed = report.strResult;
    testCase.errorCodes = GetCauses(report.errorCodes);
    ExpectNoAccident(testCase, report);
    if (report.strResult == "Described") {
        if (report.properties.Text("Size") != std::to_string(testCase.mutant.strBytes.size()))
            testCase.faults.push_back("its description has the wrong size:\n" + report.strTranscript);
    } else if (report.strResult != "Failed" || report.errorCodes.empty()) {
        testCase.faults.push_back("describing it ended so:\n" + report.strTranscript);
    }
}

// Each Progress event's Done lies between the last one's and Total.
void JudgeProgress(SCase& testCase, const SReport& report)
{
    double fDone = 0;
    for (const CFields& event : report.events) {
        if (event.Text("name") != "Progress")
            continue;
        if (event.Number("Done") < fDone || event.Number("Done") > event.Number("Total"))
            testCase.faults.push_back("its progress went wrong:\n" + report.strTranscript);
        fDone = event.Number("Done");
    }
}

void JudgeJob(SCase& testCase, const SReport& report)
{
    if (!testCase.job)
        return;
    const SJob& job = *testCase.job;
    testCase.strJob = report.strResult;
    if (!report.errorCodes.empty())
        testCase.errorCodes = GetCauses(report.errorCodes);
    ExpectNoAccident(testCase, report);
    JudgeProgress(testCase, report);
    if (report.ending.Has("wall_ms"))
        testCase.nWallMs = static_cast<long>(report.ending.Number("wall_ms"));
    const std::string strStory = report.GetStory();
    if (report.strResult == "Completed") {
        if (!strStory.starts_with("Started") || !strStory.ends_with("Completed"))
            testCase.faults.push_back("it completed with the events " + strStory);
        try {
            DecodeFully(job.output);
            const SProbe probe = Probe(job.output);
            if (probe.video.empty() && probe.audio.empty())
                testCase.faults.push_back("its output has no stream");
            testCase.bLostPicture = testCase.pKind->eRoad == Video && probe.video.empty();
        } catch (const std::exception& error) {
            testCase.faults.push_back(std::string("its output does not decode: ") + FirstLines(error.what()) + "\n"
                                      + report.strTranscript);
        }
        return;
    }

    if (report.strResult == "NotSupported") {
        if (strStory != "Started Error")
            testCase.faults.push_back("it was not supported, with the events " + strStory);
    } else if (report.strResult == "Failed") {
        if (report.errorCodes.empty() || !(strStory.empty() || strStory.ends_with("Error")))
            testCase.faults.push_back("it failed so:\n" + report.strTranscript);
    } else {
        testCase.faults.push_back("it ended so:\n" + report.strTranscript);
    }
    if (ReadFile(job.output) != kOldContent)
        testCase.faults.push_back("it failed, but changed what was at the output path");
}

// A job leaves nothing behind that could change what a file is found to be.
void JudgeLaterDescription(SCase& testCase, const SReport& report)
{
    if (report.strTranscript != testCase.strDescription)
        testCase.faults.push_back("after its job it was described otherwise:\n" + report.strTranscript);
}

void Judge(SCase& testCase, const std::vector<SReport>& reports)
{
    JudgeDescription(testCase, reports.at(0));
    if (reports.size() > 1) {
        JudgeJob(testCase, reports.at(1));
        JudgeLaterDescription(testCase, reports.at(2));
    }
}

// Runs the description alone, then the rest, to tell which brought the process down.
void RunAlone(SCase& testCase)
{
    const std::vector<CArguments> steps = GetSteps(testCase);
    try {
        JudgeDescription(testCase, RunSteps(steps.at(0), testCase.machine).at(0));
    } catch (const std::exception& error) {
        testCase.strDescribed = "Crashed";
        testCase.faults.push_back("describing it crashed or hung:\n" + FirstLines(error.what(), 40));
    }
    if (!testCase.job)
        return;
    try {
        const std::vector<SReport> reports = RunSteps(steps.at(1) + steps.at(2), testCase.machine);
        JudgeJob(testCase, reports.at(0));
        JudgeLaterDescription(testCase, reports.at(1));
    } catch (const std::exception& error) {
        testCase.strJob = "Crashed";
        testCase.faults.push_back("its job crashed or hung, or left the file open:\n" + FirstLines(error.what(), 40));
    }
}

void RunBatch(const std::vector<SCase*>& batch)
{
    CArguments steps;
    size_t nSteps = 0;
    for (const SCase* pCase : batch) {
        for (const CArguments& step : GetSteps(*pCase)) {
            steps = steps + step;
            ++nSteps;
        }
    }
    std::vector<SReport> reports;
    try {
        reports = RunSteps(steps, batch.at(0)->machine);
    } catch (const std::exception&) {
        reports.clear();
    }
    if (reports.size() != nSteps) {
        for (SCase* pCase : batch)
            RunAlone(*pCase);
        return;
    }
    auto pReport = reports.begin();
    for (SCase* pCase : batch) {
        const size_t nOwn = GetSteps(*pCase).size();
        Judge(*pCase, {pReport, pReport + static_cast<ptrdiff_t>(nOwn)});
        pReport += static_cast<ptrdiff_t>(nOwn);
    }
}

std::vector<std::vector<SCase*>> MakeBatches(std::vector<SCase>& cases, size_t nSize)
{
    std::map<std::string, std::vector<SCase*>> byMachine;
    for (SCase& testCase : cases) {
        std::ostringstream machine;
        machine << testCase.machine;
        byMachine[machine.str()].push_back(&testCase);
    }
    std::vector<std::vector<SCase*>> batches;
    for (const auto& [strMachine, machineCases] : byMachine)
        for (size_t n = 0; n < machineCases.size(); n += nSize)
            batches.emplace_back(machineCases.begin() + static_cast<ptrdiff_t>(n),
                                 machineCases.begin()
                                     + static_cast<ptrdiff_t>(std::min(n + nSize, machineCases.size())));
    return batches;
}

void RunAll(const std::vector<std::vector<SCase*>>& batches)
{
    std::atomic<size_t> nNext = 0;
    std::atomic<size_t> nDone = 0;
    std::mutex printing;
    const auto work = [&] {
        for (size_t n = nNext++; n < batches.size(); n = nNext++) {
            RunBatch(batches[n]);
            const std::scoped_lock lock(printing);
            std::cout << "batch " << ++nDone << " of " << batches.size() << " done\n" << std::flush;
        }
    };
    std::vector<std::jthread> workers;
    workers.reserve(kProcesses);
    for (int n = 0; n < kProcesses; ++n)
        workers.emplace_back(work);
}

struct SCounts {
    int nMutants = 0;
    int nDescribed = 0;
    int nDescriptionFailed = 0;
    int nCompleted = 0;
    int nLostPicture = 0;
    int nNotSupported = 0;
    int nFailed = 0;
    int nFaulty = 0;

    void Add(const SCase& testCase)
    {
        ++nMutants;
        nDescribed += testCase.strDescribed == "Described" ? 1 : 0;
        nDescriptionFailed += testCase.strDescribed == "Failed" ? 1 : 0;
        nCompleted += testCase.strJob == "Completed" ? 1 : 0;
        nLostPicture += testCase.bLostPicture ? 1 : 0;
        nNotSupported += testCase.strJob == "NotSupported" ? 1 : 0;
        nFailed += testCase.strJob == "Failed" ? 1 : 0;
        nFaulty += testCase.faults.empty() ? 0 : 1;
    }
};

void PrintCase(const SCase& testCase)
{
    std::cout << testCase.GetName() << ": " << testCase.strDescribed;
    if (testCase.job)
        std::cout << ", " << testCase.strJob << " in " << testCase.nWallMs << " ms";
    for (const long nCode : testCase.errorCodes)
        std::cout << ' ' << nCode;
    std::cout << (testCase.bLostPicture ? ", without its picture" : "") << '\n';
}

void PrintFigures(const std::vector<SCase>& cases, double fMinutes)
{
    std::map<long, int> causes; // the first cause in each record
    long nLongestMs = 0;
    std::map<std::string, SCounts> byKind;
    std::map<std::string, SCounts> byMutation;
    std::map<std::string, SCounts> byMachine;
    SCounts all;
    for (const SCase& testCase : cases) {
        byKind[testCase.pKind->strName].Add(testCase);
        byMutation[GetName(testCase.mutant.eMutation)].Add(testCase);
        std::ostringstream machine;
        machine << testCase.machine;
        byMachine[machine.str()].Add(testCase);
        all.Add(testCase);
        if (!testCase.errorCodes.empty())
            ++causes[testCase.errorCodes.front()];
        nLongestMs = std::max(nLongestMs, testCase.nWallMs);
        PrintCase(testCase);
    }
    const auto print = [](const std::string& strName, const SCounts& counts) {
        std::cout << std::left << std::setw(16) << strName << std::right;
        for (const int nCount : {counts.nMutants, counts.nDescribed, counts.nDescriptionFailed, counts.nCompleted,
                                 counts.nLostPicture, counts.nNotSupported, counts.nFailed, counts.nFaulty})
            std::cout << std::setw(10) << nCount;
        std::cout << '\n';
    };
    const auto table = [&](const std::string& strTitle, const std::map<std::string, SCounts>& rows) {
        std::cout << '\n'
                  << std::left << std::setw(16) << strTitle << std::right
                  << "   mutants described  desc.err completed  no video  not sup.    failed    faulty\n";
        for (const auto& [strName, counts] : rows)
            print(strName, counts);
    };
    table("kind", byKind);
    table("mutation", byMutation);
    table("machine", byMachine);
    print("all", all);
    std::cout << "\nfirst causes in the error records:";
    for (const auto& [nCode, nCount] : causes)
        std::cout << ' ' << nCode << " (" << nCount << ')';
    std::cout << "\nthe longest job took " << nLongestMs << " ms\n";
    std::cout << "in " << std::fixed << std::setprecision(1) << fMinutes << " minutes\n";
}

std::vector<int> ChooseMutants()
{
    std::vector<int> chosen;
    if (const char* pszList = std::getenv("MUTANTS")) {
        for (const std::string& strIndex : Split(pszList, ','))
            chosen.push_back(std::stoi(strIndex));
    } else {
        for (int n = 0; n < kMutants; ++n)
            chosen.push_back(n);
    }
    return chosen;
}

TEST(Mutations, NeitherCrashNorHangAndWhatCompletesDecodes)
{
    const auto start = std::chrono::steady_clock::now();
    const CScratch scratch;
    const std::vector<int> chosen = ChooseMutants();
    // Chosen mutants are kept for a closer look.
    const fs::path directory = chosen.size() < kMutants ? GetSourceDirectory() / "build/mutants" : scratch.GetPath();
    fs::create_directories(directory);

    std::vector<SCase> cases;
    std::map<const SKind*, int> ordinals;
    int nConverted = 0;
    for (int nIndex = 0; nIndex <= *std::max_element(chosen.begin(), chosen.end()); ++nIndex) {
        const SKind& kind = ChooseKind(nIndex, nConverted);
        if (std::find(chosen.begin(), chosen.end(), nIndex) != chosen.end())
            cases.push_back(MakeCase(nIndex, kind, ordinals[&kind], directory));
        ++ordinals[&kind];
        nConverted += kind.eRoad == DescribedOnly ? 0 : 1;
    }

    RunAll(MakeBatches(cases, chosen.size() < kMutants ? 1 : kBatchSize));

    for (SCase& testCase : cases) {
        if (ReadFile(testCase.input) != testCase.mutant.strBytes)
            testCase.faults.push_back("its input was changed");
        for (const std::string& strFault : testCase.faults)
            ADD_FAILURE() << testCase.GetName() << ": " << strFault;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    PrintFigures(cases, elapsed.count() / 60);
}

} // namespace
