// A file's item as one line of text, for comparing.
#pragma once

#include "tests/windows/support/TranscodeHost.h"

// The class, the MIME type and the measurements in their order: "Audio audio/wav Duration=2 ...". Or "no item".
std::wstring Summarise(const CComPtr<IQItem>& pItem);
