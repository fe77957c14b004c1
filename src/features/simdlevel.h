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
