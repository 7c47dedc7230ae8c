// The entry point of every Windows test program. It joins no COM apartment: each test chooses its own.
#include <gmock/gmock.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

int wmain(int argc, wchar_t** argv)
{
    // The output is read on Linux, which wants no carriage returns.
    _setmode(_fileno(stdout), _O_BINARY);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
