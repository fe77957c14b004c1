// The vote kernel for one vector width, included once per instruction set
// by charclassifier.cpp inside its own namespace with Lanes (16-bit lanes)
// defined.

// The vote of one reference r against the feature mean v: 1 within the
// tolerance, -5 more than 100 apart, -2 more than 50 apart, else 0. Written
// for M 16-bit lanes (the differences and a feature's votes fit); the last
// few references go through the same lanes from a padded copy.
template <int M> struct Votes
{
    typedef int16_t I __attribute__((vector_size(2 * M)));
};

template <int M> inline typename Votes<M>::I splatVotes(int x)
{
    typename Votes<M>::I v;
    for (int i = 0; i < M; ++i)
        v[i] = int16_t(x);
    return v;
}

template <int M>
inline void addVotes(
    int16_t* votes, const uint16_t* values, typename Votes<M>::I v, typename Votes<M>::I t)
{
    using I = typename Votes<M>::I;
    I r;
    std::memcpy(&r, values, sizeof r);
    r &= 0xFF;
    const I d = r - v;
    const I a = d < 0 ? -d : d;
    // Comparisons give -1 where true: -2 past 50, -2 - 3 past 100.
    const I near = a < t;
    const I past50 = a > 50;
    const I past100 = a > 100;
    const I far = past50 + past50 + past100 + past100 + past100;
    I sum;
    std::memcpy(&sum, votes, sizeof sum);
    sum += (near & 1) | (~near & far);
    std::memcpy(votes, &sum, sizeof sum);
}

inline void addFeatureVotes(int16_t* votes, const uint16_t* values, int count, int v, int t)
{
    const typename Votes<Lanes>::I vm = splatVotes<Lanes>(v);
    const typename Votes<Lanes>::I tm = splatVotes<Lanes>(t);
    int k = 0;
    for (; k + Lanes <= count; k += Lanes)
        addVotes<Lanes>(votes + k, values + k, vm, tm);
    if (k < count) {
        uint16_t restValues[Lanes] = {};
        int16_t restVotes[Lanes] = {};
        std::copy(values + k, values + count, restValues);
        std::copy(votes + k, votes + count, restVotes);
        addVotes<Lanes>(restVotes, restValues, vm, tm);
        std::copy(restVotes, restVotes + (count - k), votes + k);
    }
}
