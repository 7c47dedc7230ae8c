// The message file from which the event viewer takes the text of our events.
#pragma once

#include <windows.h>

#include <vector>

// The file's only message, which shows its one insertion string unchanged.
inline constexpr DWORD kEventMessageId = 1;

// The bytes of a 32-bit DLL that holds no code, only the table with that message.
std::vector<BYTE> BuildEventMessageFile();
