// Class ids of the Windows filters that graphs are built from and that the platform's headers do not declare.
#pragma once

#include "platform/Guid.h"

inline constexpr CLSID CLSID_WaveParser = "D51BD5A1-7548-11CF-A520-0080C77EF58A"_guid;
inline constexpr CLSID CLSID_WindowsMP3Decoder = "38BE3000-DBF4-11D0-860E-00A024CFEF6D"_guid;
inline constexpr CLSID CLSID_WindowsMP3DecoderDMO = "BBEEA841-0A63-4F52-A7AB-A9B3A84ED38A"_guid;
