// Owners of Windows handles and of COM's task memory.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <memory>
#include <type_traits>

template <auto Close>
struct SCloseWith {
    template <class T>
    void operator()(T* p) const noexcept
    {
        Close(p);
    }
};

// Owns a pointer-like handle that the given function closes, as in COwned<HBITMAP, DeleteObject>.
template <class Handle, auto Close>
using COwned = std::unique_ptr<std::remove_pointer_t<Handle>, SCloseWith<Close>>;

using CHandle = COwned<HANDLE, CloseHandle>;
using CRegKey = COwned<HKEY, RegCloseKey>;

template <class T>
using CTaskMemory = COwned<T*, CoTaskMemFree>;

// For the functions that report failure as INVALID_HANDLE_VALUE: a failure gives an empty owner.
inline CHandle AdoptHandle(HANDLE hObject)
{
    return CHandle(hObject == INVALID_HANDLE_VALUE ? nullptr : hObject);
}
