// Registration scripts: the keys that a server needs under HKEY_CLASSES_ROOT, written once for both directions.
//
//     HKCR { NoRemove CLSID { ForceRemove {...} = s 'Name' { InprocServer32 = s '%MODULE%' { val A = s 'B' } } } }
#pragma once

#include "platform/Registry.h"

#include <map>
#include <string_view>
#include <vector>

class CRegistryScript {
public:
    // The text for each %NAME%, by NAME.
    using CReplacements = std::map<std::wstring, std::wstring, std::less<>>;

    // A script that cannot be read is the COM error DISP_E_EXCEPTION.
    CRegistryScript(std::wstring_view strScript, const CReplacements& replacements);

    // The script that this module holds as a resource of the type REGISTRY.
    static CRegistryScript FromResource(int nResource, const CReplacements& replacements);

    void Register() const;
    void Unregister() const;

private:
    class CParser;

    enum class ERemoval {
        WhenEmpty,
        Never, // NoRemove
        Whole, // ForceRemove: also before it is written
    };

    struct SKey {
        CClassesKey key;
        ERemoval eRemoval;
        std::map<std::wstring, std::wstring> values;
    };

    std::vector<SKey> m_Keys; // every key before those below it
};
