#include "featurekernels.h"

#include "edgedetector.h"
#include "featurevector.h"
#include "simdlevel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include <immintrin.h>

namespace veldra {

// Defined before the kernels, which read it.
const int16_t* hueTable();

namespace sse2 {
constexpr int Lanes = 4;
#include "featurekernels_impl.h"
} // namespace sse2

#if defined(__x86_64__) || defined(__i386__)
#define LUMERAX_HAVE_AVX2 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
constexpr int Lanes = 8;
#include "featurekernels_impl.h"
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace {

std::atomic<SimdLevel>& currentLevel()
{
    static std::atomic<SimdLevel> level { bestSimdLevel() };
    return level;
}

} // namespace

const int16_t* hueTable()
{
    static const std::vector<int16_t> table = [] {
        std::vector<int16_t> t(size_t(hueTableIndex(3, -255, 0)) + 2, 0);
        // One colour of each sector, numerator and spread stands for all.
        for (int spread = 0; spread < 256; ++spread)
            for (int n = -spread; n <= spread; ++n) {
                const int a = std::max(n, 0), b = std::max(-n, 0);
                t[size_t(hueTableIndex(0, n, spread))] = int16_t(hsvHue(spread, a, b));
                if (n > -spread)
                    t[size_t(hueTableIndex(1, n, spread))] = int16_t(hsvHue(b, spread, a));
                if (n > -spread && n < spread)
                    t[size_t(hueTableIndex(2, n, spread))] = int16_t(hsvHue(a, b, spread));
            }
        return t;
    }();
    return table.data();
}

SimdLevel bestSimdLevel()
{
#ifdef LUMERAX_HAVE_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return SimdLevel::Avx2;
#endif
    return SimdLevel::Sse2;
}

SimdLevel simdLevel()
{
    return currentLevel().load(std::memory_order_relaxed);
}

void setSimdLevel(SimdLevel level)
{
    if (level == SimdLevel::Avx2 && bestSimdLevel() != SimdLevel::Avx2)
        level = bestSimdLevel();
    currentLevel().store(level, std::memory_order_relaxed);
}

const FeatureKernels& featureKernels()
{
#ifdef LUMERAX_HAVE_AVX2
    if (simdLevel() == SimdLevel::Avx2)
        return avx2::kernels;
#endif
    return sse2::kernels;
}

} // namespace veldra
