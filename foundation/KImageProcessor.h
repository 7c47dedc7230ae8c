// Resizes one image into another.
#pragma once

#include "foundation/KImage.h"

#include <climits>

class CKImageProcessor {
public:
    static constexpr int kSourceDepth = INT_MIN;

    // At the source's own size the result is a copy, whatever depth is asked for. Resized pixels do not fit a colour
    // table, so a depth of 8 bits or fewer gives 24. The result has alpha only if the source has.
    static void ResizeImage(CKImage& destination, const CKImage& source, CSize size, int nBPP);

    // The same at the source's depth, with a box filter for a source of 32 bits.
    static void ResizeImageWithQuality(CKImage& destination, const CKImage& source, CSize size);

    // Averages a line of four-byte pixels into one that is no longer. The steps are in bytes.
    static void AverageLine(BYTE* pDestination, const BYTE* pSource, int nSourceStep, int nDestinationStep,
                            int nSourceCount, int nDestinationCount);
};
