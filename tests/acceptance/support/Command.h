// Runs other programs, without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using CArguments = std::vector<std::string>;

// The pieces of a text between separators; empty ones are left out.
CArguments Split(std::string_view strText, char chSeparator = ' ');
std::string Join(const CArguments& pieces, std::string_view strSeparator = " ");
CArguments operator+(CArguments left, const CArguments& right);

struct SCommandResult {
    int nExitCode = 0; // 128 + the signal for a program that was killed
    std::string strOutput;
    std::string strErrors;
};

SCommandResult RunCommand(const CArguments& command);

// Returns the standard output. Throws unless the program succeeds and leaves its standard error empty.
std::string RunCleanly(const CArguments& command);
