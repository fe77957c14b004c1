/*
 * Compiles the same kernel source once per instruction set, each copy in its own namespace with
 * its own lane count. featureKernels() picks a table at each call from a process-wide atomic
 * level, which starts at the best level this CPU supports.
 */
#include "featurekernels.h"

#include "edgedetector_p.h"
#include "simdlevel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace veldra {

namespace sse2 {
constexpr int Lanes = 4;
#include "featurekernels_impl.h"
} // namespace sse2

#ifdef LUMERAX_HAVE_AVX2
LUMERAX_BEGIN_AVX2
namespace avx2 {
constexpr int Lanes = 8;
#include "featurekernels_impl.h"
} // namespace avx2
LUMERAX_END_AVX2
#endif

namespace {

std::atomic<SimdLevel>& currentLevel()
{
    static std::atomic<SimdLevel> level { bestSimdLevel() };
    return level;
}

} // namespace

SimdLevel bestSimdLevel()
{
#ifdef LUMERAX_HAVE_AVX2
    // The CPU check runs once and is cached.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return SimdLevel::Avx2;
#endif
    return SimdLevel::Sse2;
}

SimdLevel simdLevel()
{
    // The level is read on its own with relaxed ordering; a table already fetched keeps its level
    // after a change.
    return currentLevel().load(std::memory_order_relaxed);
}

void setSimdLevel(SimdLevel level)
{
    // Asking for AVX2 where it is unavailable falls back to the best level there is.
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
