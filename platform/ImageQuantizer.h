// Reduces a picture to a colour table of its own.
#pragma once

class CImage;

// Makes the result the source at 8 bits. Up to 256 colours are kept exactly; more are approximated and dithered.
void QuantizeImage(const CImage& source, CImage& result);
