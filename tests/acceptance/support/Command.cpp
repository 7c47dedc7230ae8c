/*
 * Starts a program directly from a list of arguments, waits for it and returns its exit code and
 * both output streams. RunCommand lets Spawn connect the streams to two temporary files and reads
 * them once the process has ended. RunCleanly builds on it and turns a failure, or any text on
 * standard error, into an exception. The small list functions put the commands together.
 */
#include "tests/acceptance/support/Command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace {

// A file rather than a pipe: it never fills up, and a daemon that inherits it keeps nobody waiting.
class CCapture {
public:
    CCapture()
    {
        if (!m_pFile)
            throw std::system_error(errno, std::generic_category(), "tmpfile");
        // The child gets the file through dup2, whose copies do not carry this flag. The original
        // descriptor closes when the program starts.
        fcntl(GetDescriptor(), F_SETFD, FD_CLOEXEC);
    }

    int GetDescriptor() const { return fileno(m_pFile.get()); }

    std::string Read() const
    {
        // The child's descriptor shares its file position with this one, so after the child has
        // written, the position is at the end.
        std::rewind(m_pFile.get());
        std::string strText;
        std::array<char, 65536> buffer{};
        while (const size_t nRead = std::fread(buffer.data(), 1, buffer.size(), m_pFile.get()))
            strText.append(buffer.data(), nRead);
        return strText;
    }

private:
    std::unique_ptr<FILE, int (*)(FILE*)> m_pFile{std::tmpfile(), std::fclose};
};

// The command is taken by value because the argument array needs writable strings that live until
// the spawn call returns.
pid_t Spawn(CArguments command, const CCapture& output, const CCapture& errors)
{
    std::vector<char*> arguments;
    for (std::string& strArgument : command)
        arguments.push_back(strArgument.data());
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output.GetDescriptor(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.GetDescriptor(), STDERR_FILENO);
    pid_t nProcess = 0;
    const int nError = posix_spawnp(&nProcess, command.at(0).c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number and does not report it through errno.
    if (nError != 0)
        throw std::system_error(nError, std::generic_category(), command[0]);
    return nProcess;
}

} // namespace

CArguments Split(std::string_view strText, char chSeparator)
{
    CArguments pieces;
    for (size_t nStart = 0; nStart < strText.size();) {
        // Limiting the end to the size also stops the loop: npos + 1 would wrap to 0 and start
        // over. In "a  b" the second space yields an empty piece, which is skipped.
        const size_t nEnd = std::min(strText.find(chSeparator, nStart), strText.size());
        if (nEnd > nStart)
            pieces.emplace_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return pieces;
}

std::string Join(const CArguments& pieces, std::string_view strSeparator)
{
    std::string strText;
    for (const std::string& strPiece : pieces)
        strText.append(&strPiece == pieces.data() ? "" : strSeparator).append(strPiece);
    return strText;
}

CArguments operator+(CArguments left, const CArguments& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

SCommandResult RunCommand(const CArguments& command)
{
    const CCapture output;
    const CCapture errors;
    const pid_t nProcess = Spawn(command, output, errors);
    int nStatus = 0;
    if (TEMP_FAILURE_RETRY(waitpid(nProcess, &nStatus, 0)) < 0)
        throw std::system_error(errno, std::generic_category(), "waitpid");
    // A program killed by signal 9 yields 137.
    return {WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus), output.Read(), errors.Read()};
}

std::string RunCleanly(const CArguments& command)
{
    SCommandResult result = RunCommand(command);
    if (result.nExitCode != 0 || !result.strErrors.empty())
        throw std::runtime_error(Join(command) + "\nended with " + std::to_string(result.nExitCode) + ":\n"
                                 + result.strErrors);
    return std::move(result.strOutput);
}
