// The sample callback as filters from another compiler see it: a pointer to four slots, called with thiscall.
#pragma once

#include <windows.h>

struct SRawCallback;

struct SRawCallbackVtable {
    void*(__thiscall* Destructor)(SRawCallback*, unsigned nFlags);
    HRESULT(__thiscall* Notify)(SRawCallback*, int, int, int);
    HRESULT(__thiscall* Deliver)(SRawCallback*, LONGLONG nTime, int);
    HRESULT(__thiscall* EndOfStream)(SRawCallback*);
};

struct SRawCallback {
    const SRawCallbackVtable* pVtable;
};
