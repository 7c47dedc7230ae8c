// The DirectSound renderer, as far as a graph that is built to measure a file needs one: it takes decoded sound and
// plays none. Wine's own crashes now and then when threads build graphs with it side by side.
#pragma once

#include "standins/filter/Renderer.h"

class CAudioRenderer : public CRenderer<CFilter> {
public:
    CAudioRenderer();

private:
    class CIn;
};
