// What is checked before an image file is decoded, since a decoder allocates whatever the header claims, and what is
// read beside the decoder.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <cstdint>
#include <vector>

inline constexpr HRESULT kDamagedImage = __HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Moves the stream's pointer, and returns where it then stands. A failure is a COM error.
uint64_t SeekStream(IStream* pStream, uint64_t nOffset, DWORD nOrigin = STREAM_SEEK_SET);

// Raises E_OUTOFMEMORY for more pixels than a 32-bit process could hold.
void CheckImageSize(uint64_t nWidth, uint64_t nHeight);

// Checks the size that a JPEG, PNG, GIF or BMP file claims, and raises kDamagedImage if the file is too short to hold
// it. Other formats pass. The stream is left at its beginning.
void CheckImageHeader(IStream* pStream);

// GDI+ takes no alpha from a bitmap file, though its header can name a mask for it. This is the alpha of each pixel of
// a 32-bit bitmap file that names one, row by row from the top. It is empty for any other file, and for one whose
// pixels are all opaque or all clear, since readers take such a mask to be one that the writer left unfilled. The
// stream is left at its beginning.
std::vector<BYTE> ReadBitmapAlpha(IStream* pStream);
