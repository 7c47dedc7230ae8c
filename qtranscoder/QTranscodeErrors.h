// The transcoder's own codes in error records; the library's are in KException.h.
#pragma once

enum EQError : int {
    EQError_PinNotFound = 60003,
    EQError_PinForMediaTypeNotFound = 60004,
    EQError_GraphExecution = 60005,
    EQError_Busy = 60006,
    EQError_NotInitialised = 60007,
    EQError_SharingViolation = 60008,
    EQError_UnknownEndcode = 60009,
    EQError_NotSupportedGraph = 60013,
    EQError_InvalidFilterVersion = 60016,
    EQError_NotSupportedVideoProperty = 60017,
    EQError_AricentNotInstalled = 60018,
};
