// Shows the tests of scripts/wine-run what a Windows program is given.
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <string>
#include <vector>

namespace {

void PrintLine(const std::filesystem::path& text)
{
    std::puts(text.string().c_str()); // as UTF-8
}

void PrintMachine()
{
    const DWORD nVersion = GetVersion();
    std::printf("%zu bits, Windows %u.%u\n", sizeof(void*) * 8, LOBYTE(nVersion), HIBYTE(nVersion));
}

// In a single read, which must not come back short.
bool Copy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::string strBytes(std::filesystem::file_size(from), '\0');
    const int nFile = _wopen(from.c_str(), _O_RDONLY | _O_BINARY);
    strBytes.resize(_read(nFile, strBytes.data(), strBytes.size()));
    _close(nFile);
    return (std::ofstream(to, std::ios::binary) << strBytes).good();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    const std::wstring strCommand = argv[1];
    const std::vector<std::wstring> arguments(argv + 2, argv + argc);

    if (strCommand == L"copy")
        return Copy(arguments.at(0), arguments.at(1)) ? 0 : 1;
    if (strCommand == L"crash")
        RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    if (strCommand == L"machine")
        PrintMachine();
    if (strCommand == L"temp")
        PrintLine(std::filesystem::temp_directory_path());
    if (strCommand != L"echo")
        return 0;

    for (const std::wstring& strArgument : arguments)
        PrintLine(strArgument);
    std::fputs("echoed", stderr);
    return static_cast<int>(arguments.size());
}
