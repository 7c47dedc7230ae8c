// The names of the properties of events and of file information, and the values of "Codec".
#pragma once

// The type library's module QTranscodeConstants is made from this list too, in this order.
#define QTRANSCODE_CONSTANTS(CONSTANT)                                                                                 \
    CONSTANT(TRANSCODE_NS, "http://kelvra.example/Tarvo/ns/transcode")                                                 \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_TYPE, "Type")                                                                    \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_ITEMID, "ItemID")                                                                \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_INFILE, "InFile")                                                                \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_OUTFILE, "OutFile")                                                              \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_OUTFORMAT, "OutFormat")                                                          \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_PRIORITY, "Priority")                                                            \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_PROGRESSDONE, "Done")                                                            \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_PROGRESSTOTAL, "Total")                                                          \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_ERRORDESCRIPTION, "ErrorDescription")                                            \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_SOURCEITEM, "SourceItem")                                                        \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_TRANSCODEDITEM, "TranscodedItem")                                                \
    CONSTANT(TRANSCODE_EVENT_PROPERTY_TIMESTAMP, "TimeStamp")                                                          \
    CONSTANT(TRANSCODE_CODEC, "Codec")                                                                                 \
    CONSTANT(TRANSCODE_CODEC_MPEG4, "mpeg-4")                                                                          \
    CONSTANT(TRANSCODE_CODEC_AVC, "avc")                                                                               \
    CONSTANT(TRANSCODE_CODEC_H263, "h263")                                                                             \
    CONSTANT(TRANSCODE_CODEC_AAC, "aac")                                                                               \
    CONSTANT(TRANSCODE_CODEC_AMR, "amr")                                                                               \
    CONSTANT(TRANSCODE_CODEC_MP3, "mp3")                                                                               \
    CONSTANT(TRANSCODE_VIDEOSTREAM_COUNT, "VideoStreamCount")                                                          \
    CONSTANT(TRANSCODE_AUDIOSTREAM_COUNT, "AudioStreamCount")                                                          \
    CONSTANT(TRANSCODE_CODEC_WMV3, "WMV3")

#define DEFINE_WIDE_CONSTANT(name, text) inline constexpr wchar_t name[] = L##text;
QTRANSCODE_CONSTANTS(DEFINE_WIDE_CONSTANT)
#undef DEFINE_WIDE_CONSTANT

// The item component's namespace for the general properties of a file.
inline constexpr wchar_t METADATA_NS[] = L"http://kelvra.example/Pelt";
