// The codec list in the header of a Windows Media file. FFmpeg skips it, so it is read here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SListedCodec {
    enum : WORD { kVideo = 1, kAudio = 2 };

    WORD nKind = 0;
    std::wstring strName;
    std::wstring strDescription;
    std::string strInformation; // the four-character code of video, the format tag of audio
};

// Empty for a header without the list. Raises a COM error unless the file begins with a sound ASF header.
std::vector<SListedCodec> ReadCodecList(HANDLE hFile);
