#include "tests/driver/Faults.h"

#include "platform/ComObject.h"

#include <atomic>
#include <stdexcept>

namespace {

constexpr wchar_t kRequestVariable[] = L"QSTANDIN_FAULT";
constexpr wchar_t kMetVariable[] = L"QSTANDIN_FAULT_MET";

// Lets the class's own class object make a number of objects, and refuses every later one as a missing class would.
class CRefusingFactory : public CComObjectRoot, public IClassFactory {
public:
    CRefusingFactory(CComPtr<IClassFactory> pReal, long nPasses) : m_pReal(std::move(pReal)), m_nPasses(nPasses) {}

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<IClassFactory>(this, riid, ppv); }

    STDMETHODIMP CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        if (++m_nMade <= m_nPasses)
            return m_pReal->CreateInstance(pOuter, riid, ppv);
        if (ppv)
            *ppv = nullptr;
        m_bRefused = true;
        return REGDB_E_CLASSNOTREG;
    }

    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    bool HasRefused() const noexcept { return m_bRefused; }

private:
    CComPtr<IClassFactory> m_pReal;
    const long m_nPasses;
    std::atomic<long> m_nMade = 0;
    std::atomic<bool> m_bRefused = false;
};

} // namespace

void CFaults::Ask(const std::vector<std::wstring>& request)
{
    Clear();
    if (request.empty())
        return;
    if (request.size() < 2)
        throw std::runtime_error("a fault names a class and a stage");
    const long nPasses = request.size() > 2 ? std::stol(request[2]) : 0;
    m_strRequest = request[0] + L" " + request[1] + L" " + std::to_wstring(nPasses);
    if (request[1] != L"create") {
        SetEnvironmentVariableW(kRequestVariable, m_strRequest.c_str());
        return;
    }

    CLSID clsid{};
    ThrowIfFailed(CLSIDFromString(request[0].c_str(), &clsid));
    CComPtr<IClassFactory> pReal;
    if (nPasses > 0)
        ThrowIfFailed(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, pReal.PutVoid()));
    m_pRefusing = CComObject<CRefusingFactory>::Create(pReal, nPasses);
    ThrowIfFailed(CoRegisterClassObject(clsid, m_pRefusing, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_nCookie));
}

void CFaults::Clear() noexcept
{
    if (m_nCookie != 0)
        CoRevokeClassObject(std::exchange(m_nCookie, 0));
    m_pRefusing.Reset();
    m_strRequest.clear();
    SetEnvironmentVariableW(kRequestVariable, nullptr);
    SetEnvironmentVariableW(kMetVariable, nullptr);
}

bool CFaults::WasMet() const
{
    if (m_pRefusing)
        return static_cast<CComObject<CRefusingFactory>*>(m_pRefusing.Get())->HasRefused();
    return GetEnvironmentVariableW(kMetVariable, nullptr, 0) != 0;
}
