/*
 * Computes the L1 distance between one sample row and each of many rows of 216 weight bytes, using
 * a plain loop, an SSE2 kernel or an AVX2 kernel that produce the same sums. l1Distances chooses
 * the kernel: Automatic, or Avx2 on a processor without AVX2, becomes fastestKernel's choice, and
 * avx2Available checks the processor only once per process. The SIMD kernels load the sample's
 * blocks once and reuse them for every row. They split each row so that no load reads past its
 * 216th byte.
 */
#include "featurekernels.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstdlib>

namespace veldra {

namespace {

// This is the reference kernel. The largest possible sum, 216 * 255 = 55080, fits the 32-bit
// result.
void scalarDistances(
    const std::uint8_t* rows, std::size_t count, const std::uint8_t* sample, std::uint32_t* out)
{
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* row = rows + r * weightStride;
        std::uint32_t sum = 0;
        for (int i = 0; i < weightStride; ++i)
            sum += std::uint32_t(std::abs(int(row[i]) - int(sample[i])));
        out[r] = sum;
    }
}

// 13 sixteen-byte blocks and one of eight cover the 216 bytes of a row.
void sse2Distances(
    const std::uint8_t* rows, std::size_t count, const std::uint8_t* sample, std::uint32_t* out)
{
    // The last block is loaded with its upper eight bytes zero. Each row's tail is loaded the same
    // way, so those lanes add 0 and no load reads past byte 215.
    __m128i s[14];
    for (int b = 0; b < 13; ++b)
        s[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sample + 16 * b));
    s[13] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sample + 208));
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* row = rows + r * weightStride;
        __m128i acc
            = _mm_sad_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 208)), s[13]);
        for (int b = 0; b < 13; ++b)
            acc = _mm_add_epi64(acc,
                _mm_sad_epu8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * b)), s[b]));
        // Each SAD leaves two 64-bit partial sums, one per eight-byte half, so adding the low 32
        // bits of both halves gives the row's total.
        out[r] = std::uint32_t(_mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
    }
}

// Six 32-byte blocks, one of sixteen and one of eight.
__attribute__((target("avx2"))) void avx2Distances(
    const std::uint8_t* rows, std::size_t count, const std::uint8_t* sample, std::uint32_t* out)
{
    __m256i s[6];
    for (int b = 0; b < 6; ++b)
        s[b] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sample + 32 * b));
    const __m128i s16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sample + 192));
    const __m128i s8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sample + 208));
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* row = rows + r * weightStride;
        __m256i acc
            = _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), s[0]);
        for (int b = 1; b < 6; ++b)
            acc = _mm256_add_epi64(acc,
                _mm256_sad_epu8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 32 * b)), s[b]));
        // The six 32-byte blocks cover bytes 0 to 191, and the 16-byte load at 192 and the 8-byte
        // load at 208 finish the row exactly at byte 216.
        __m128i tail = _mm_add_epi64(
            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 192)), s16),
            _mm_sad_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 208)), s8));
        // Folds the upper 128 bits of the accumulator onto the lower half before adding the tail
        // and taking the final two-lane sum.
        __m128i sum = _mm_add_epi64(
            _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1)), tail);
        out[r] = std::uint32_t(_mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
    }
}

} // namespace

bool avx2Available()
{
    // A function-local static, so the processor is queried once and later calls read the cached
    // answer.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

DistanceKernel fastestKernel()
{
    return avx2Available() ? DistanceKernel::Avx2 : DistanceKernel::Sse2;
}

void l1Distances(const std::uint8_t* rows, std::size_t count, const std::uint8_t* sample,
    std::uint32_t* distances, DistanceKernel kernel)
{
    // Example: Avx2 on a processor without AVX2 becomes Sse2. Scalar is kept as asked, and Sse2 or
    // any other value reaches the default branch.
    if (kernel == DistanceKernel::Automatic || (kernel == DistanceKernel::Avx2 && !avx2Available()))
        kernel = fastestKernel();
    switch (kernel) {
    case DistanceKernel::Scalar:
        scalarDistances(rows, count, sample, distances);
        break;
    case DistanceKernel::Avx2:
        avx2Distances(rows, count, sample, distances);
        break;
    default:
        sse2Distances(rows, count, sample, distances);
        break;
    }
}

} // namespace veldra
