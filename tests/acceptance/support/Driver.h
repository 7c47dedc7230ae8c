// Has the transcoder run jobs and describe files, through the Windows program in tests/driver.
#pragma once

#include "tests/acceptance/support/Fields.h"
#include "tests/acceptance/support/Files.h"

#include <optional>
#include <ostream>

// The output formats, by the numbers that hosts pass.
enum EFormat {
    MPEG4_QCIF_15_192 = 1,
    MPEG4_QVGA_15_384,
    MPEG4_QVGA_15_384_AVC,
    MPEG4_QVGA_30_768_AVC,
    MPEG4_VGA_15_960_AVC,
    MPEG4 = 9,
    MPEG4_AVC,
    AAC,
    AAC_64,
    AAC_128,
    AAC_192,
    JPG,
    BMP,
    PNG,
    GIF,
};

struct SMachine {
    std::string strVendor = "dicas";
    std::string strWindows = "7";
    int nBits = 64;
};

inline const std::vector<SMachine> kBothVendors = {{"dicas"}, {"aricent"}};

// Whether this machine's kernel runs 32-bit programs. Where it does not, every 32-bit process boots an emulated
// machine, and only a few jobs are run at 32 bits.
bool KernelRunsThirtyTwoBits();

// 64, and 32 where the kernel runs 32-bit programs.
std::vector<int> GetWidths();

// The machines at each of those widths.
std::vector<SMachine> AtBothWidths(const std::vector<SMachine>& machines);

// Prints a name fit for a test, such as "dicas_7".
std::ostream& operator<<(std::ostream& stream, const SMachine& machine);

struct SJob {
    fs::path input;
    fs::path output;
    int nFormat = 0;
    CArguments options = {}; // as tests/driver/Driver.cpp lists them: "image=640,480", "ask"...
};

// What became of one job, or of one question about a file.
struct SReport {
    std::string strTranscript; // for failure messages

    // "Completed", "Aborted" or "NotSupported"; "Described" for a file; "Failed" when a call gave a COM error.
    std::string strResult;
    std::string strErrorRecord;     // the description of that error
    std::vector<long> errorCodes;   // of the record's entries, oldest first
    std::optional<bool> bSupported; // after the option "ask"

    std::vector<CFields> events;  // name ("Started"...), and the event's properties: Done, Total, InFile...
    std::vector<CFields> actions; // name, answer, state; for "hold", cpu_ms

    CFields ending;         // the fields of the line "result": state, fault_met, unload...
    std::string strUnheard; // the HRESULT with which a listener was refused, if it was

    std::string strClass;
    CFields properties;
    std::map<std::string, std::string> propertyTypes; // "VT_I4"...

    // The events' names, a run of Progress events counting as one: "Started Progress Completed".
    std::string GetStory() const;
};

std::ostream& operator<<(std::ostream& stream, const SReport& report);

// The codes of an error record's entries, oldest first.
std::vector<long> FindErrorCodes(const std::string& strRecord);

// Each of these is one process and one transcoder, with an empty TEMP. They throw if it crashes or hangs.
std::vector<SReport> RunJobs(const std::vector<SJob>& jobs, const SMachine& machine = {});
SReport RunJob(const SJob& job, const SMachine& machine = {});
std::vector<SReport> DescribeFiles(const std::vector<fs::path>& files, const SMachine& machine = {});
SReport DescribeFile(const fs::path& file, const SMachine& machine = {});

// The same for any steps of the driver, with a given TEMP. `launcher` is a command that starts scripts/wine-run.
std::vector<SReport> RunDriver(const CArguments& steps, const SMachine& machine, const fs::path& temp,
                               const CArguments& launcher = {});
CArguments ToSteps(const SJob& job);

// One line of the driver's output, or of another program's that writes in its way: the kind, then fields.
struct SOutputLine {
    std::string strKind;
    CFields fields;
};

std::vector<SOutputLine> ReadOutput(const std::string& strOutput);

// The command that starts a program of the build tree, such as "driver.exe".
CArguments GetWineCommand(const std::string& strProgram, const SMachine& machine = {});
