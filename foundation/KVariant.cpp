#include "foundation/KVariant.h"

#include "foundation/KFrame.h"

#include <optional>

namespace {

std::optional<int64_t> IntegerOf(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I1:
        return static_cast<int8_t>(value.cVal);
    case VT_UI1:
        return value.bVal;
    case VT_I2:
        return value.iVal;
    case VT_UI2:
        return value.uiVal;
    case VT_I4:
    case VT_INT:
        return value.lVal;
    case VT_UI4:
    case VT_UINT:
        return value.ulVal;
    case VT_I8:
    case VT_UI8:
        return value.llVal;
    default:
        return std::nullopt;
    }
}

} // namespace

bool CKVariant::IsNumeric(const VARIANT& value)
{
    return IntegerOf(value).has_value();
}

bool CKVariant::IsMissing(const VARIANT& value)
{
    return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

bool CKVariant::IsObject(const VARIANT& value)
{
    return (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal != nullptr;
}

int64_t CKVariant::ToInt(const VARIANT& value)
{
    return CKFrame(L".\\KVariant", L"CKVariant", L"ToInt").Guard([&](const CKFrame& frame) {
        const std::optional<int64_t> nValue = IntegerOf(value);
        if (!nValue)
            throw frame.InvalidParameter();
        return *nValue;
    });
}
