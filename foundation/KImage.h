// A picture in memory whose failures are error records.
#pragma once

#include "platform/Image.h"

class CKImage : public CImage {
public:
    // Each of these first drops the current bitmap.
    void Load(const std::wstring& strPath);
    void Load(IStream* pStream);
    void Create(int nWidth, int nHeight, int nBPP, bool bAlpha);
    void Create(CSize size, int nBPP, bool bAlpha);
    CKImage& Copy(const CKImage& other);

    // Draws the whole image onto the whole of the destination.
    void Stretch(CKImage& destination) const;
};
