// What is checked before an image file is decoded, since a decoder allocates whatever the header claims.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <cstdint>

inline constexpr HRESULT kDamagedImage = __HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Raises E_OUTOFMEMORY for more pixels than a 32-bit process could hold.
void CheckImageSize(uint64_t nWidth, uint64_t nHeight);

// Checks the size that a JPEG, PNG, GIF or BMP file claims, and raises kDamagedImage if the file is too short to hold
// it. Other formats pass. The stream is left at its beginning.
void CheckImageHeader(IStream* pStream);
