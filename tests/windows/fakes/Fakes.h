// Filters and DMOs that only negotiate connections and note what they are told. Each is made from a plan.
#pragma once

#include "platform/DirectShow.h"
#include "platform/Guid.h"
#include "tests/windows/support/Com.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using CTexts = std::vector<std::string>;

struct SFakePin {
    std::wstring strId;
    CMediaType type; // an input takes its major type and subtype; a null GUID stands for any
};

struct SFake {
    std::string strLabel;
    std::vector<SFakePin> inputs{};
    std::vector<SFakePin> outputs{};

    // Calls that fail, by how their note begins: "Load", "BitRate=UINT", "EnumPins".
    std::set<std::string> refused{};
    // Interfaces that it lacks, and a hook for further ones.
    std::vector<IID> lacks{};
    std::function<HRESULT(REFIID, void**)> query{};
    // Gets "label.Load(path)", "label.BitRate=UINT:64000", "label.connected"...
    std::shared_ptr<CTexts> pNotes = std::make_shared<CTexts>();
};

// Tells fakes apart, whatever the graph calls them. The wrapper of a DMO passes it on.
struct IFakeLabel : IUnknown {
    virtual std::string GetLabel() = 0;
};
DECLARE_INTERFACE_ID(IFakeLabel, "7B1C61E2-53A4-4C0D-9E57-0F6D3A9B8C11")

// The filter is a file source, a file sink, a property bag and a DMO wrapper, unless the plan says otherwise.
CComPtr<IBaseFilter> MakeFakeFilter(const SFake& plan, REFCLSID clsid = GUID_NULL);

// Serves class ids in this process, ahead of the registry, for as long as it lives.
class CFakeClasses {
public:
    void InstallFilter(REFCLSID clsid, const SFake& plan);
    // A DMO with a property bag, for the plan's first input and first output.
    void InstallDMO(REFCLSID clsid, const SFake& plan);
    void Uninstall(REFCLSID clsid);

private:
    void Install(REFCLSID clsid, const CComClassFactory& factory);

    std::map<std::wstring, CFakeClass> m_Classes; // by class id
};

// Every connection of a graph as "label.pin > label", and every filter without one as its label.
CTexts WiringOf(const CComPtr<IFilterGraph>& pGraph);
