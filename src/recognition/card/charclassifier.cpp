/*
 * Reads a character canvas by letting every template feature vote for or against each reference,
 * and can then correct look-alike classes with ConfusionRules. CharIntegral builds a summed-area
 * table, so each feature's square mean costs four lookups. vote() passes each mean to a vector
 * kernel, included once per lane width (AVX2 only on x86), chosen at run time by simdLevel().
 * Votes build up in 16-bit lanes and are carried into int totals at intervals. The best
 * reference's index, modulo the class count, is the class.
 */
#include "charclassifier.h"

#include "confusionrules.h"
#include "recognisertables.h"

#include "features/simdlevel.h"

#include <algorithm>
#include <cstring>

namespace veldra {

namespace {

namespace sse2 {
constexpr int Lanes = 8;
#include "charclassifier_p.h"
} // namespace sse2

#if defined(__x86_64__) || defined(__i386__)
#define LUMERAX_CARD_AVX2 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
constexpr int Lanes = 16;
#include "charclassifier_p.h"
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

} // namespace

CharIntegral::CharIntegral(const CardImage& image)
    : m_width(image.width())
    , m_height(image.height())
    , m_sums(size_t(image.width()) * size_t(image.height()), 0)
{
    for (int y = 0; y < m_height; ++y) {
        int64_t row = 0;
        for (int x = 0; x < m_width; ++x) {
            row += image.grey(x, y);
            // Each entry is the row's running sum plus the entry above, so at(x, y) sums the
            // rectangle from (0, 0) to (x, y); greys 1 2 / 3 4 give 1 3 / 4 10.
            m_sums[size_t(y) * size_t(m_width) + size_t(x)] = row + (y > 0 ? at(x, y - 1) : 0);
        }
    }
}

int CharIntegral::mean(int x1, int y1, int x2, int y2) const
{
    if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0 || x1 >= m_width || x2 >= m_width || y1 >= m_height
        || y2 >= m_height)
        return -1;
    // A rectangle one pixel wide or tall makes this product zero and so counts as degenerate.
    if ((x2 - x1) * (y2 - y1) < 1)
        return 0;
    // Inclusion–exclusion; the terms at x1 - 1 or y1 - 1 are skipped on the top or left edge,
    // where they would be zero.
    int64_t sum = at(x2, y2);
    if (x1 >= 1)
        sum -= at(x1 - 1, y2);
    if (y1 >= 1)
        sum -= at(x2, y1 - 1);
    if (x1 >= 1 && y1 >= 1)
        sum += at(x1 - 1, y1 - 1);
    // Inclusive bounds: x1 = 2, x2 = 5 covers 4 columns.
    return int(sum / (int64_t(x2 - x1 + 1) * (y2 - y1 + 1)));
}

CharClassifier::CharClassifier(int tolerance, int classCount, int referenceCount)
    : m_tolerance(tolerance)
    , m_classCount(classCount)
    , m_referenceCount(referenceCount)
    , m_votes(size_t(referenceCount), 0)
{ }

int CharClassifier::vote(const CardImage& image, const std::vector<CharTemplate>& templates)
{
    if (long(image.width()) * image.height() < 1 || templates.empty())
        return RecogniserTables::unknownClass;
    const CharIntegral integral(image);
    std::fill(m_votes.begin(), m_votes.end(), 0);
    auto addVotes = sse2::addFeatureVotes;
#ifdef LUMERAX_CARD_AVX2
    if (simdLevel() == SimdLevel::Avx2)
        addVotes = avx2::addFeatureVotes;
#endif
    // Past these a difference of at most 256 is always or never near.
    const int t = std::clamp(m_tolerance, 0, 300);
    // A feature adds at most 5 to or takes 5 from a reference: the 16-bit
    // sums are carried over before they could overflow.
    constexpr size_t carryEvery = 4096;
    m_shortVotes.assign(m_votes.size(), 0);
    size_t since = 0;
    for (const CharTemplate& feature : templates) {
        // mean() is inclusive, so the square is side + 1 pixels across.
        const int v = integral.mean(
            feature.x, feature.y, feature.x + feature.side, feature.y + feature.side);
        // Capping the count keeps the kernel within the per-reference vote arrays.
        const int count = std::min(m_referenceCount, feature.count);
        addVotes(m_shortVotes.data(), feature.values.data(), count, v, t);
        // At most 5 per feature, 4096 features reach at most 20480, below the int16 limit of
        // 32767.
        if (++since == carryEvery) {
            for (size_t k = 0; k < m_votes.size(); ++k)
                m_votes[k] += m_shortVotes[k];
            std::fill(m_shortVotes.begin(), m_shortVotes.end(), 0);
            since = 0;
        }
    }
    for (size_t k = 0; k < m_votes.size(); ++k)
        m_votes[k] += m_shortVotes[k];
    // The strict comparison gives ties to the lowest reference index.
    int winner = 0;
    for (int k = 1; k < m_referenceCount; ++k)
        if (m_votes[size_t(k)] > m_votes[size_t(winner)])
            winner = k;
    // No reference agreed: the character is unknown rather than the first
    // class (which would read every smudge as an a).
    if (m_votes[size_t(winner)] <= 0)
        return RecogniserTables::unknownClass;
    // With 79 classes, reference 81 reads as class 2.
    return winner % m_classCount;
}

int CharClassifier::classifyCharacter(
    const CardImage& image, const CardImage& shape, const std::vector<CharTemplate>& templates)
{
    const int cls = vote(image, templates);
    // With no rule groups set, the vote stands as it is.
    if (!m_ruleGroups || templates.empty() || image.isEmpty())
        return cls;
    return ConfusionRules(shape.isEmpty() ? image : shape).apply(cls, m_ruleGroups);
}

} // namespace veldra
