// Tests and conversions for the VARIANT arguments of COM methods.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <cstdint>

class CKVariant {
public:
    // An integer held by value: what ToInt converts.
    static bool IsNumeric(const VARIANT& value);
    // An optional argument that the caller left out.
    static bool IsMissing(const VARIANT& value);
    // An interface pointer that is not null.
    static bool IsObject(const VARIANT& value);
    static int64_t ToInt(const VARIANT& value);
};
