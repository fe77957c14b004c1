#pragma once

namespace veldra {

// Vector instruction sets the image analysis can use. Every level gives the
// same bits; they differ in speed only.
enum class SimdLevel {
    Sse2, // 128-bit vectors; every x86-64 processor has them
    Avx2, // 256-bit vectors, where the processor has them
};

// The best level this processor supports.
SimdLevel bestSimdLevel();

// The level in use; bestSimdLevel() unless forced.
SimdLevel simdLevel();

// Forces a level, for tests and benchmarks. A level the processor lacks is
// lowered to the best one it has. Not for use while features are computed.
void setSimdLevel(SimdLevel level);

} // namespace veldra

// Code between these is compiled for AVX2 as well as the base level; the
// caller picks the copy at run time, so no -march is needed.
#if defined(__x86_64__) || defined(__i386__)
#define LUMERAX_HAVE_AVX2 1
#if defined(__clang__)
#define LUMERAX_BEGIN_AVX2                                                                         \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define LUMERAX_END_AVX2 _Pragma("clang attribute pop")
#else
#define LUMERAX_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define LUMERAX_END_AVX2 _Pragma("GCC pop_options")
#endif
#endif
