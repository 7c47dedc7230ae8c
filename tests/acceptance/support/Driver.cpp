/*
 * Builds the command line for the Windows driver, runs it under Wine and turns its printed lines
 * into reports. Jobs and files become steps, and all steps of a call go to one process. RunDriver
 * then feeds the output line by line to AddLine, which fills the current report until a result
 * line completes it. A process that ends with an error code leads to an exception that carries its
 * output.
 */
#include "tests/acceptance/support/Driver.h"

#include <system_error>

namespace {

constexpr char kMostSeconds[] = "540"; // less than ctest allows, so that a hang shows what was printed before it

// The driver writes tabs, line ends and the percent sign as %XX.
std::string Unescape(std::string strText)
{
    for (size_t nAt = strText.find('%'); nAt != std::string::npos; nAt = strText.find('%', nAt + 1))
        strText.replace(nAt, 3, 1, static_cast<char>(std::stoi(strText.substr(nAt + 1, 2), nullptr, 16)));
    return strText;
}

SOutputLine ReadLine(const std::string& strLine)
{
    // The line is split before it is unescaped, so a tab inside a value does not divide it. The
    // kind is the first word and is also added to the fields. A line without any word makes at(0)
    // throw.
    const CArguments words = Split(strLine, '\t');
    SOutputLine line{words.at(0), {}};
    for (const std::string& strWord : words)
        line.fields.Add(Unescape(strWord));
    return line;
}

void AddLine(SReport& report, const std::string& strLine)
{
    // The transcript takes every line, including kinds that no branch below knows.
    report.strTranscript += Unescape(strLine) + '\n';
    const auto& [strKind, fields] = ReadLine(strLine);
    if (strKind == "event") {
        report.events.push_back(fields);
    } else if (strKind == "action") {
        report.actions.push_back(fields);
    } else if (strKind == "supported") {
        report.bSupported = fields.Text("answer") == "true";
    } else if (strKind == "property") {
        report.properties.Add(fields.Text("name") + "=" + fields.Text("value"));
        report.propertyTypes[fields.Text("name")] = fields.Text("type");
    } else if (strKind == "unheard") {
        report.strUnheard = fields.Text("hresult");
    } else if (strKind == "result") {
        report.ending = fields;
        // A name that is not empty marks the report as complete, which is how RunDriver knows that
        // the next line belongs to a new one.
        report.strResult = fields.Text("name");
        report.strClass = fields.Text("class");
        report.strErrorRecord = fields.Text("record");
        report.errorCodes = FindErrorCodes(report.strErrorRecord);
    }
}

} // namespace

std::vector<long> FindErrorCodes(const std::string& strRecord)
{
    const std::string strTag = "<errorcode>";
    std::vector<long> codes;
    for (size_t nAt = strRecord.find(strTag); nAt != std::string::npos; nAt = strRecord.find(strTag, nAt + 1))
        codes.push_back(std::stol(strRecord.substr(nAt + strTag.size())));
    return codes;
}

// Underscores, because the text ends up in test names, which allow no spaces or hyphens: "dicas_7"
// at 64 bits and "dicas_7_32_bits" at 32.
std::ostream& operator<<(std::ostream& stream, const SMachine& machine)
{
    return stream << machine.strVendor << '_' << machine.strWindows << (machine.nBits == 32 ? "_32_bits" : "");
}

bool KernelRunsThirtyTwoBits()
{
    // The 32-bit loader is itself a 32-bit program, so starting it answers the question. The
    // static variable keeps the answer, and the attempt is made once per process.
    static const bool bRuns = [] {
        try {
            return RunCommand({"/lib/ld-linux.so.2", "--version"}).nExitCode == 0;
        } catch (const std::system_error&) {
            return false; // no 32-bit loader at all
        }
    }();
    return bRuns;
}

std::vector<int> GetWidths()
{
    return KernelRunsThirtyTwoBits() ? std::vector<int>{64, 32} : std::vector<int>{64};
}

std::vector<SMachine> AtBothWidths(const std::vector<SMachine>& machines)
{
    std::vector<SMachine> both;
    for (const int nBits : GetWidths()) {
        // The machine is copied, so the given list keeps its widths. All machines at 64 bits come
        // before those at 32.
        for (SMachine machine : machines) {
            machine.nBits = nBits;
            both.push_back(machine);
        }
    }
    return both;
}

std::string SReport::GetStory() const
{
    CArguments names;
    // Progress is dropped only directly after another Progress. Started, Progress, Progress,
    // Paused, Progress becomes "Started Progress Paused Progress".
    for (const CFields& event : events)
        if (event.Text("name") != "Progress" || names.empty() || names.back() != "Progress")
            names.push_back(event.Text("name"));
    return Join(names);
}

std::vector<SOutputLine> ReadOutput(const std::string& strOutput)
{
    std::vector<SOutputLine> lines;
    for (const std::string& strLine : Split(strOutput, '\n'))
        lines.push_back(ReadLine(strLine));
    return lines;
}

std::ostream& operator<<(std::ostream& stream, const SReport& report)
{
    return stream << report.strTranscript;
}

CArguments GetWineCommand(const std::string& strProgram, const SMachine& machine)
{
    // The two paths are kept out of Split, which would break them at a space in the source
    // directory's name.
    return CArguments{GetSourceDirectory() / "scripts/wine-run"}
           + Split("--bits " + std::to_string(machine.nBits) + " --vendor " + machine.strVendor + " --windows "
                   + machine.strWindows)
           + CArguments{GetSourceDirectory() / (machine.nBits == 32 ? "build/x86" : "build/x64") / strProgram};
}

CArguments ToSteps(const SJob& job)
{
    // The job's own options come last, so the steps of several jobs can simply be strung together.
    return CArguments{"job", ToWindowsPath(job.input), ToWindowsPath(job.output), std::to_string(job.nFormat)}
           + job.options;
}

std::vector<SReport> RunDriver(const CArguments& steps, const SMachine& machine, const fs::path& temp,
                               const CArguments& launcher)
{
    // The launcher stands between timeout and wine-run, so its limits apply to Wine and the driver
    // but not to timeout. When the time is up, timeout returns 124, which leads to the exception
    // below.
    const CArguments command = CArguments{"env", "WINE_RUN_TEMP=" + temp.string(), "timeout", kMostSeconds} + launcher
                               + GetWineCommand("driver.exe", machine) + steps;
    const SCommandResult result = RunCommand(command);
    if (result.nExitCode != 0)
        throw std::runtime_error(Join(command) + "\nended with " + std::to_string(result.nExitCode) + ":\n"
                                 + Unescape(result.strOutput) + result.strErrors);

    std::vector<SReport> reports;
    for (const std::string& strLine : Split(result.strOutput, '\n')) {
        // A new report begins with the first line and with the line after each result. Two jobs
        // thus give two reports, in the order of their steps.
        if (reports.empty() || !reports.back().strResult.empty())
            reports.emplace_back();
        AddLine(reports.back(), strLine);
    }
    return reports;
}

std::vector<SReport> RunJobs(const std::vector<SJob>& jobs, const SMachine& machine)
{
    CArguments steps;
    for (const SJob& job : jobs)
        steps = steps + ToSteps(job);
    // The temporary CScratch lives until the full expression ends, and so until the driver has
    // finished.
    return RunDriver(steps, machine, CScratch().GetPath());
}

SReport RunJob(const SJob& job, const SMachine& machine)
{
    return RunJobs({job}, machine).at(0);
}

std::vector<SReport> DescribeFiles(const std::vector<fs::path>& files, const SMachine& machine)
{
    CArguments steps;
    // One step per file, so the reports come back in the order of the files.
    for (const fs::path& file : files)
        steps = steps + CArguments{"describe", ToWindowsPath(file)};
    return RunDriver(steps, machine, CScratch().GetPath());
}

SReport DescribeFile(const fs::path& file, const SMachine& machine)
{
    return DescribeFiles({file}, machine).at(0);
}
