// The Aricent filters with the Emuzed DMOs and multiplexer.
#pragma once

#include "platform/Guid.h"

inline constexpr CLSID CLSID_AricentMP4Source = "2711E1C7-032C-4386-A538-9FD83EEF9E44"_guid;
inline constexpr CLSID CLSID_AricentMP3Source = "0E1CC6FD-065B-4BCC-9A0A-E4DE187E06FE"_guid;
inline constexpr CLSID CLSID_AricentVideoDecoderA = "7157DAB0-A50D-4C2B-8E77-045AFD15EC29"_guid;
inline constexpr CLSID CLSID_AricentVideoDecoderB = "B667A41E-E41C-402D-A7B3-C7C1D962D26F"_guid;
inline constexpr CLSID CLSID_AricentAudioDecoder = "5E740762-9493-4CE5-89F3-9C6E1E69DE1F"_guid;
inline constexpr CLSID CLSID_EmuzedAMRDMO = "1C9742E7-CA7A-43EA-842C-6E2CC031D2B6"_guid;
inline constexpr CLSID CLSID_EmuzedMPEG4EncoderDMO = "EF20DDFA-0D19-463A-AB46-E5D8EF6EFD60"_guid;
inline constexpr CLSID CLSID_EmuzedH264EncoderDMO = "ED6AF770-AA2E-4D19-9088-ACB37C9908E8"_guid;
inline constexpr CLSID CLSID_EmuzedAACEncoderDMO = "F0DB0B53-53FF-49B9-8C51-4ED44CEC6D46"_guid;
inline constexpr CLSID CLSID_EmuzedMultiplexer = "0AB65D06-C2B5-4735-BD45-EF0336B59185"_guid;

inline constexpr GUID MEDIASUBTYPE_AricentMPEG4VideoA = "5BBD6D3C-7805-4C81-A519-3B66EDDD899F"_guid;
inline constexpr GUID MEDIASUBTYPE_AricentMPEG4VideoB = "4A4D6EE6-9C4E-4EFE-81EE-41FF261FE190"_guid;
inline constexpr GUID MEDIASUBTYPE_AricentAAC = "0000A106-0000-0010-8000-00AA00389B71"_guid;
inline constexpr GUID MEDIASUBTYPE_AricentAMR = "CE0CFCE7-0DFA-4930-933E-48B72CFF722D"_guid;
