// The classes that QCodecs.dll serves.
#pragma once

#include "platform/ClassFactory.h"

#include <span>

// Classes are registered by sets.
enum class ESet {
    Dicas,
    Aricent,
    General, // the decoders that intelligent connect finds for the readers' streams; part of either vendor's set
    Wine,    // in place of Wine's splitters and readers
};

struct SClass {
    ESet set;
    CLSID clsid;
    const wchar_t* pszName;
    CComClassFactory factory;
    // If not null, intelligent connect tries the filter for pins of this major type.
    const GUID* pConnectsTo = nullptr;
};

std::span<SClass> GetClasses();
