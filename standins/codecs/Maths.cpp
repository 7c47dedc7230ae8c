// The functions of the C library's maths that the AAC encoder calls for every coefficient of every frame. MinGW-w64's
// own compute them on the x87 unit, several times slower than those of Windows' runtime, which these hand them to.
// Being defined in the DLL itself, they stand in for MinGW-w64's throughout it, FFmpeg's libraries included.

#define QUOTED(text) #text
#define QUOTED_VALUE(text) QUOTED(text)
// The entry of the import table through which the DLL calls the runtime's function.
#define RUNTIME_IMPORT(name) __asm__("__imp_" QUOTED_VALUE(__USER_LABEL_PREFIX__) #name)

extern "C" {

extern double (*const g_pExp)(double) RUNTIME_IMPORT(exp);
extern double (*const g_pLog)(double) RUNTIME_IMPORT(log);
extern double (*const g_pCos)(double) RUNTIME_IMPORT(cos);

double exp(double x)
{
    return g_pExp(x);
}

double log(double x)
{
    return g_pLog(x);
}

double cos(double x)
{
    return g_pCos(x);
}

// The runtime of 32-bit Windows has no functions for floats.
float expf(float x)
{
    return static_cast<float>(g_pExp(x));
}

float logf(float x)
{
    return static_cast<float>(g_pLog(x));
}

} // extern "C"
