// Row kernels for one vector width, included once per instruction set by
// featurekernels.cpp inside its own namespace with Lanes defined. Every kernel
// is written once for M lanes and runs with M = Lanes over the row and M = 1
// for the last few pixels, so both see the very same operations.

template <int M> struct V
{
    typedef int32_t I __attribute__((vector_size(4 * M)));
    typedef uint32_t U __attribute__((vector_size(4 * M)));
    typedef float F __attribute__((vector_size(4 * M)));
    typedef double D __attribute__((vector_size(8 * M)));
};

template <int M> inline typename V<M>::I load(const int32_t* p)
{
    typename V<M>::I v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int M> inline void store(int32_t* p, typename V<M>::I v)
{
    std::memcpy(p, &v, sizeof v);
}

template <int M> inline typename V<M>::I vmax(typename V<M>::I a, typename V<M>::I b)
{
    return a > b ? a : b;
}

template <int M> inline typename V<M>::I vmin(typename V<M>::I a, typename V<M>::I b)
{
    return a < b ? a : b;
}

template <int M> inline typename V<M>::I vabs(typename V<M>::I a)
{
    return a < 0 ? -a : a;
}

// Whether any lane is non-zero, without a branch per lane.
template <int M> inline bool anyLane(typename V<M>::I v)
{
    if constexpr (M == 1) {
        return v[0] != 0;
    } else {
        uint64_t parts[M / 2];
        std::memcpy(parts, &v, sizeof v);
        uint64_t any = 0;
        for (int i = 0; i < M / 2; ++i)
            any |= parts[i];
        return any != 0;
    }
}

// x in every lane; built lane by lane, since 0 + x would have to keep -0.
template <int M> inline typename V<M>::F splat(float x)
{
    typename V<M>::F v;
    for (int i = 0; i < M; ++i)
        v[i] = x;
    return v;
}

template <int M> inline int32_t lanesSum(typename V<M>::I v)
{
    int32_t sum = 0;
    for (int i = 0; i < M; ++i)
        sum += v[i];
    return sum;
}

// Runs body<Lanes>(x) over [begin, end) and body<1>(x) on what is left.
template <typename Body> inline void sweep(int begin, int end, Body&& body)
{
    int x = begin;
    for (; x + Lanes <= end; x += Lanes)
        body.template operator()<Lanes>(x);
    for (; x < end; ++x)
        body.template operator()<1>(x);
}

inline void greyRow(const uchar* line, bool grey8, int w, int32_t* grey)
{
    if (grey8) {
        for (int x = 0; x < w; ++x)
            grey[x] = line[x];
        return;
    }
    sweep(0, w, [&]<int M>(int x) {
        typename V<M>::U p;
        std::memcpy(&p, line + 4 * qsizetype(x), sizeof p);
        typedef typename V<M>::I I;
        const I r = (I)((p >> 16) & 0xff);
        const I g = (I)((p >> 8) & 0xff);
        const I b = (I)(p & 0xff);
        store<M>(grey + x, (11 * r + 16 * g + 5 * b) >> 5);
    });
}

inline void horizontalSums(const int32_t* g, int w, int32_t* sums)
{
    if (w == 1) {
        sums[0] = 2 * g[0];
        return;
    }
    sums[0] = 2 * g[0] + g[1];
    sums[w - 1] = g[w - 2] + 2 * g[w - 1];
    sweep(1, w - 1, [&]<int M>(int x) {
        store<M>(sums + x, load<M>(g + x - 1) + 2 * load<M>(g + x) + load<M>(g + x + 1));
    });
}

inline void smoothRow(
    const int32_t* above, const int32_t* row, const int32_t* below, int w, int32_t* out)
{
    out[0] = (above[0] + 2 * row[0] + below[0]) / 12;
    out[w - 1] = (above[w - 1] + 2 * row[w - 1] + below[w - 1]) / 12;
    sweep(1, w - 1, [&]<int M>(int x) {
        store<M>(out + x, (load<M>(above + x) + 2 * load<M>(row + x) + load<M>(below + x)) >> 4);
    });
}

// The bucket of the folded fastAtan2 angle by integer comparisons. With
// X = |gx|, Y = |gy|, the arctangent's folded angle is 90 X / (X + Y) degrees
// when gx and gy have the same sign (0 counting as positive), else 180 less
// that; so the limits 22.5 and 67.5 are 3 X = Y and X = 3 Y. On those ties
// the float arithmetic lands in the upper bucket for same signs and in the
// lower one otherwise, which the comparisons below follow (the test checks
// every pair within the operators' range).
template <int M> inline typename V<M>::I directionBucket(typename V<M>::I gx, typename V<M>::I gy)
{
    typedef typename V<M>::I I;
    const I x = vabs<M>(gx);
    const I y = vabs<M>(gy);
    // 0, 1 or 2 (masks are -1).
    const I steps = -((3 * x >= y) + (x >= 3 * y));
    const I same = (gx ^ gy) >= 0;
    return same ? steps : 4 - steps;
}

inline void directionBuckets(const int32_t* gx, const int32_t* gy, int count, int32_t* out)
{
    sweep(0, count, [&]<int M>(int x) {
        store<M>(out + x, directionBucket<M>(load<M>(gx + x), load<M>(gy + x)));
    });
}

inline void gradientRow(const int32_t* s0, const int32_t* s1, const int32_t* s2, int w,
    int32_t* magnitude, int32_t* buckets)
{
    magnitude[0] = magnitude[w - 1] = 0;
    buckets[0] = buckets[w - 1] = 0;
    // The middle row compares the right neighbour with the pixel itself, and
    // is left out in the first inner column.
    auto gradients = [=]<int M>(int x, bool firstColumn) {
        typedef typename V<M>::I I;
        const I gy = (load<M>(s2 + x - 1) + 2 * load<M>(s2 + x) + load<M>(s2 + x + 1))
            - (load<M>(s0 + x - 1) + 2 * load<M>(s0 + x) + load<M>(s0 + x + 1));
        I gx = (load<M>(s0 + x + 1) + load<M>(s2 + x + 1))
            - (load<M>(s0 + x - 1) + load<M>(s2 + x - 1));
        if (!firstColumn)
            gx += 2 * (load<M>(s1 + x + 1) - load<M>(s1 + x));
        store<M>(magnitude + x, vabs<M>(gx) + vabs<M>(gy));
        store<M>(buckets + x, directionBucket<M>(gx, gy));
    };
    gradients.template operator()<1>(1, true);
    sweep(2, w - 1, [&]<int M>(int x) { gradients.template operator()<M>(x, false); });
}

// One step of suppressRow at x, for lanes of which at least one is strong.
template <int M>
inline void suppressStep(const int32_t* above, int32_t* m, const int32_t* buckets,
    const int32_t* below, int x, typename V<M>::I value, typename V<M>::I strong)
{
    typedef typename V<M>::I I;
    const I bucket = load<M>(buckets + x);
    // The left neighbour is read before this step's stores; within the
    // step it may not be suppressed yet, which is put right below.
    const I left = load<M>(m + x - 1);
    const I right = load<M>(m + x + 1);
    const I horizontal = bucket == 2;
    const I rising = bucket == 1;
    const I falling = bucket == 3;
    const I first = horizontal ? left
        : rising               ? load<M>(above + x - 1)
        : falling              ? load<M>(above + x + 1)
                               : load<M>(above + x);
    const I second = horizontal ? right
        : rising                ? load<M>(below + x + 1)
        : falling               ? load<M>(below + x - 1)
                                : load<M>(below + x);
    const I kept = strong & (first <= value) & (second <= value);
    // A mask, not a select: GCC 12 miscompiles the select of one-lane
    // vectors in this function.
    store<M>(m + x, kept & value);
    // A horizontal pixel lost to a larger left neighbour stays only if
    // that neighbour was itself suppressed: decided in order.
    const I recheck = horizontal & strong & (left > value) & (right <= value);
    if (anyLane<M>(recheck))
        for (int i = 0; i < M; ++i)
            if (recheck[i])
                m[x + i] = m[x + i - 1] > value[i] ? 0 : value[i];
}

inline void suppressRow(
    const int32_t* above, int32_t* m, const int32_t* buckets, const int32_t* below, int w, int low)
{
    sweep(1, w - 1, [=]<int M>(int x) {
        typedef typename V<M>::I I;
        const I value = load<M>(m + x);
        const I strong = value >= low;
        // Most of a photograph is flat: nothing there to compare.
        if (anyLane<M>(strong))
            suppressStep<M>(above, m, buckets, below, x, value, strong);
        else
            store<M>(m + x, I {});
    });
}

inline void columnMaxima(const int32_t* a, const int32_t* b, const int32_t* c, int w, int32_t* out)
{
    sweep(0, w, [&]<int M>(int x) {
        store<M>(out + x, vmax<M>(vmax<M>(load<M>(a + x), load<M>(b + x)), load<M>(c + x)));
    });
}

inline void thresholdRow(const int32_t* a, const int32_t* b, const int32_t* c, int w, int high,
    int32_t* columnMax, int32_t* values)
{
    columnMaxima(a, b, c, w, columnMax);
    sweep(1, w - 1, [&]<int M>(int x) {
        typedef typename V<M>::I I;
        const I mx = vmax<M>(vmax<M>(load<M>(columnMax + x - 1), load<M>(columnMax + x)),
            load<M>(columnMax + x + 1));
        const I v = load<M>(b + x);
        const I capped = v > 255 ? I {} + 255 : v;
        store<M>(values + x, mx >= high ? capped : I {});
    });
}

inline int countRow(const int32_t* a, const int32_t* b, const int32_t* c, int w, int high,
    int threshold, int32_t* columnMax)
{
    columnMaxima(a, b, c, w, columnMax);
    typename V<Lanes>::I counts {};
    int count = 0;
    sweep(1, w - 1, [&]<int M>(int x) {
        typedef typename V<M>::I I;
        const I mx = vmax<M>(vmax<M>(load<M>(columnMax + x - 1), load<M>(columnMax + x)),
            load<M>(columnMax + x + 1));
        const I v = load<M>(b + x);
        const I capped = v > 255 ? I {} + 255 : v;
        const I counted = (mx >= high ? capped : I {}) > threshold;
        if constexpr (M == Lanes)
            counts -= counted;
        else
            count -= lanesSum<M>(counted);
    });
    return count + lanesSum<Lanes>(counts);
}

// The hue of each of M table indices (hueTableIndex).
template <int M> inline typename V<M>::I lookUpHues(const int16_t* table, typename V<M>::I index)
{
    typename V<M>::I hues;
    if constexpr (M == 8) {
        // Four bytes from each entry's start; the table is padded for the last.
        __m256i i;
        std::memcpy(&i, &index, sizeof i);
        const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), i, 2);
        std::memcpy(&hues, &words, sizeof hues);
        return (hues << 16) >> 16;
    }
    for (int k = 0; k < M; ++k)
        hues[k] = table[index[k]];
    return hues;
}

// QColor's HSV hue in whole degrees (-1 for greys) of M pixels, looked up by
// sector, numerator and spread (hueTableIndex).
template <int M>
inline typename V<M>::I hueDegrees(const int16_t* table, typename V<M>::I red,
    typename V<M>::I green, typename V<M>::I blue, typename V<M>::I& grey)
{
    typedef typename V<M>::I I;
    const I max = vmax<M>(vmax<M>(red, green), blue);
    const I min = vmin<M>(vmin<M>(red, green), blue);
    const I redMax = red == max;
    const I greenMax = ~redMax & (green == max);
    const I numerator = redMax ? green - blue : greenMax ? blue - red : red - green;
    const I sector = redMax ? I {} : greenMax ? I {} + 1 : I {} + 2;
    grey = max == min;
    return lookUpHues<M>(table, ((sector * 511 + numerator + 255) << 8) + (max - min));
}

inline void hues(const QRgb* pixels, int count, int32_t* out)
{
    // Fetched once: a call inside the loop would spill the vector registers.
    const int16_t* table = hueTable();
    sweep(0, count, [&]<int M>(int x) {
        typedef typename V<M>::I I;
        typename V<M>::U p;
        std::memcpy(&p, pixels + x, sizeof p);
        I grey;
        store<M>(out + x,
            hueDegrees<M>(table, (I)((p >> 16) & 0xff), (I)((p >> 8) & 0xff), (I)(p & 0xff), grey));
    });
}

inline int64_t colourRow(const QRgb* pixels, int w, int32_t* keys)
{
    const int16_t* table = hueTable();
    typename V<Lanes>::I sums {};
    int64_t sum = 0;
    sweep(0, w, [&]<int M>(int x) {
        typedef typename V<M>::I I;
        typename V<M>::U p;
        std::memcpy(&p, pixels + x, sizeof p);
        const I red = (I)((p >> 16) & 0xff);
        const I green = (I)((p >> 8) & 0xff);
        const I blue = (I)(p & 0xff);
        // value / 43 for 8-bit values.
        store<M>(keys + x,
            ((red * 191) >> 13) * 100 + ((green * 191) >> 13) * 10 + ((blue * 191) >> 13));
        I grey;
        const I h = hueDegrees<M>(table, red, green, blue, grey);
        // Warm: 45 less the distance to hue 0, cool: that to hue 180, less 45;
        // each nothing beyond 45 degrees.
        const I zero = I {};
        const I toRed = vmin<M>(h, 360 - h);
        const I warm = vmax<M>(zero, 45 - toRed);
        const I cool = vmin<M>(zero, vabs<M>(h - 180) - 45);
        const I term = grey ? zero - 10 : warm + cool;
        if constexpr (M == Lanes)
            sums += term;
        else
            sum += lanesSum<M>(term);
    });
    return sum + lanesSum<Lanes>(sums);
}

inline const FeatureKernels kernels = {
    greyRow,
    horizontalSums,
    smoothRow,
    directionBuckets,
    gradientRow,
    suppressRow,
    thresholdRow,
    countRow,
    colourRow,
    hues,
};
