// Row kernels for one vector width, included once per instruction set by
// featurekernels.cpp inside its own namespace with Lanes defined. Every kernel
// is written once for M lanes and runs with M = Lanes over the row and M = 1
// for the last few pixels, so both see the very same operations.

template <int M> struct V
{
    typedef int32_t I __attribute__((vector_size(4 * M)));
    typedef uint32_t U __attribute__((vector_size(4 * M)));
    typedef float F __attribute__((vector_size(4 * M)));
    typedef uint16_t H __attribute__((vector_size(4 * M)));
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

// The edge detector's values fit in 16 bits (magnitudes up to 2 maxGradient),
// so its kernels work on twice as many lanes.
constexpr int ShortLanes = 2 * Lanes;

template <int M> struct S
{
    typedef int16_t I __attribute__((vector_size(2 * M)));
    typedef uint8_t B __attribute__((vector_size(M)));
};

template <int M> inline typename S<M>::I load(const int16_t* p)
{
    typename S<M>::I v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int M> inline void store(int16_t* p, typename S<M>::I v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename X> inline X smax(X a, X b)
{
    return a > b ? a : b;
}

template <typename X> inline X sabs(X a)
{
    return a < 0 ? -a : a;
}

// Whether any lane of a vector of 16-bit lanes is non-zero.
template <int M> inline bool anyShortLane(typename S<M>::I v)
{
    if constexpr (M < 4) {
        for (int i = 0; i < M; ++i)
            if (v[i])
                return true;
        return false;
    } else {
        uint64_t parts[M / 4];
        std::memcpy(parts, &v, sizeof v);
        uint64_t any = 0;
        for (int i = 0; i < M / 4; ++i)
            any |= parts[i];
        return any != 0;
    }
}

template <int M> inline int shortLanesSum(typename S<M>::I v)
{
    int sum = 0;
    for (int i = 0; i < M; ++i)
        sum += v[i];
    return sum;
}

// sweep with 16-bit lanes.
template <typename Body> inline void sweepShort(int begin, int end, Body&& body)
{
    int x = begin;
    for (; x + ShortLanes <= end; x += ShortLanes)
        body.template operator()<ShortLanes>(x);
    for (; x < end; ++x)
        body.template operator()<1>(x);
}

// Limits above every magnitude or below all of them act alike; clamped, they
// fit the lanes.
inline int16_t magnitudeLimit(int limit)
{
    return int16_t(std::clamp(limit, 0, 2 * maxGradient + 1));
}

inline void greyRow(const uchar* line, bool grey8, int w, int16_t* grey)
{
    if (grey8) {
        sweepShort(0, w, [&]<int M>(int x) {
            typename S<M>::B bytes;
            std::memcpy(&bytes, line + x, sizeof bytes);
            store<M>(grey + x, __builtin_convertvector(bytes, typename S<M>::I));
        });
        return;
    }
    sweep(0, w, [&]<int M>(int x) {
        typename V<M>::U p;
        std::memcpy(&p, line + 4 * qsizetype(x), sizeof p);
        typedef typename V<M>::I I;
        const I r = (I)((p >> 16) & 0xff);
        const I g = (I)((p >> 8) & 0xff);
        const I b = (I)(p & 0xff);
        store<M>(
            grey + x, __builtin_convertvector((11 * r + 16 * g + 5 * b) >> 5, typename S<M>::I));
    });
}

inline void horizontalSums(const int16_t* g, int w, int16_t* sums)
{
    if (w == 1) {
        sums[0] = int16_t(2 * g[0]);
        return;
    }
    sums[0] = int16_t(2 * g[0] + g[1]);
    sums[w - 1] = int16_t(g[w - 2] + 2 * g[w - 1]);
    sweepShort(1, w - 1, [&]<int M>(int x) {
        store<M>(sums + x, load<M>(g + x - 1) + 2 * load<M>(g + x) + load<M>(g + x + 1));
    });
}

inline void smoothRow(
    const int16_t* above, const int16_t* row, const int16_t* below, int w, int16_t* out)
{
    out[0] = int16_t((above[0] + 2 * row[0] + below[0]) / 12);
    out[w - 1] = int16_t((above[w - 1] + 2 * row[w - 1] + below[w - 1]) / 12);
    sweepShort(1, w - 1, [&]<int M>(int x) {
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
template <int M> inline typename S<M>::I directionBucket(typename S<M>::I gx, typename S<M>::I gy)
{
    typedef typename S<M>::I I;
    const I x = sabs(gx);
    const I y = sabs(gy);
    // 0, 1 or 2 (masks are -1).
    const I steps = -((3 * x >= y) + (x >= 3 * y));
    const I same = (gx ^ gy) >= 0;
    return same ? steps : 4 - steps;
}

inline void directionBuckets(const int16_t* gx, const int16_t* gy, int count, int16_t* out)
{
    sweepShort(0, count, [&]<int M>(int x) {
        store<M>(out + x, directionBucket<M>(load<M>(gx + x), load<M>(gy + x)));
    });
}

inline void gradientRow(const int16_t* s0, const int16_t* s1, const int16_t* s2, int w,
    int16_t* magnitude, int16_t* buckets)
{
    magnitude[0] = magnitude[w - 1] = 0;
    buckets[0] = buckets[w - 1] = 0;
    // The middle row compares the right neighbour with the pixel itself, and
    // is left out in the first inner column.
    auto gradients = [=]<int M>(int x, bool firstColumn) {
        typedef typename S<M>::I I;
        const I gy = (load<M>(s2 + x - 1) + 2 * load<M>(s2 + x) + load<M>(s2 + x + 1))
            - (load<M>(s0 + x - 1) + 2 * load<M>(s0 + x) + load<M>(s0 + x + 1));
        I gx = (load<M>(s0 + x + 1) + load<M>(s2 + x + 1))
            - (load<M>(s0 + x - 1) + load<M>(s2 + x - 1));
        if (!firstColumn)
            gx += 2 * (load<M>(s1 + x + 1) - load<M>(s1 + x));
        store<M>(magnitude + x, sabs(gx) + sabs(gy));
        store<M>(buckets + x, directionBucket<M>(gx, gy));
    };
    gradients.template operator()<1>(1, true);
    sweepShort(2, w - 1, [&]<int M>(int x) { gradients.template operator()<M>(x, false); });
}

// One step of suppressRow at x, for lanes of which at least one is strong.
template <int M>
inline void suppressStep(const int16_t* above, int16_t* m, const int16_t* buckets,
    const int16_t* below, int x, typename S<M>::I value, typename S<M>::I strong)
{
    typedef typename S<M>::I I;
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
    if (anyShortLane<M>(recheck))
        for (int i = 0; i < M; ++i)
            if (recheck[i])
                m[x + i] = m[x + i - 1] > value[i] ? 0 : value[i];
}

inline void suppressRow(
    const int16_t* above, int16_t* m, const int16_t* buckets, const int16_t* below, int w, int low)
{
    const int16_t limit = magnitudeLimit(low);
    sweepShort(1, w - 1, [=]<int M>(int x) {
        typedef typename S<M>::I I;
        const I value = load<M>(m + x);
        const I strong = value >= limit;
        // Most of a photograph is flat: nothing there to compare.
        if (anyShortLane<M>(strong))
            suppressStep<M>(above, m, buckets, below, x, value, strong);
        else
            store<M>(m + x, I {});
    });
}

inline void columnMaxima(const int16_t* a, const int16_t* b, const int16_t* c, int w, int16_t* out)
{
    sweepShort(0, w, [&]<int M>(int x) {
        store<M>(out + x, smax(smax(load<M>(a + x), load<M>(b + x)), load<M>(c + x)));
    });
}

// The output value of M inner pixels: min(M, 255) where the 3 x 3
// neighbourhood holds a magnitude >= high, else 0.
template <int M>
inline typename S<M>::I edgeValue(const int16_t* columnMax, const int16_t* b, int x, int16_t high)
{
    typedef typename S<M>::I I;
    const I mx = smax(
        smax(load<M>(columnMax + x - 1), load<M>(columnMax + x)), load<M>(columnMax + x + 1));
    const I v = load<M>(b + x);
    const I capped = v > 255 ? I {} + 255 : v;
    return mx >= high ? capped : I {};
}

inline void thresholdRow(const int16_t* a, const int16_t* b, const int16_t* c, int w, int high,
    int16_t* columnMax, int16_t* values)
{
    columnMaxima(a, b, c, w, columnMax);
    const int16_t limit = magnitudeLimit(high);
    sweepShort(1, w - 1,
        [&]<int M>(int x) { store<M>(values + x, edgeValue<M>(columnMax, b, x, limit)); });
}

inline int countRow(const int16_t* a, const int16_t* b, const int16_t* c, int w, int high,
    int threshold, int16_t* columnMax)
{
    columnMaxima(a, b, c, w, columnMax);
    const int16_t limit = magnitudeLimit(high);
    // Values are 0 to 255: other thresholds count all or nothing alike.
    const int16_t above = int16_t(std::clamp(threshold, -1, 255));
    int count = 0;
    // The lanes' counts are added up before they could overflow 16 bits.
    constexpr int chunk = ShortLanes * 16384;
    for (int begin = 1; begin < w - 1; begin += chunk) {
        typename S<ShortLanes>::I counts {};
        sweepShort(begin, std::min(begin + chunk, w - 1), [&]<int M>(int x) {
            const typename S<M>::I counted = edgeValue<M>(columnMax, b, x, limit) > above;
            if constexpr (M == ShortLanes)
                counts -= counted;
            else
                count -= shortLanesSum<M>(counted);
        });
        count += shortLanesSum<ShortLanes>(counts);
    }
    return count;
}

// The parts of QColor's HSV hue in whole degrees of M pixels: with the
// numerator n and spread s of featurekernels.h, the hue is 120 times the
// sector (3 for red with n < 0) plus the offset floor((12000 n + s) / (200 s)),
// between -60 and 60. Shifted by 64 the dividend is positive and below 2^24
// and the quotient below 128, so every step in single precision is exact but
// the division, and that one lands no nearer an integer than 1 / (200 s) is:
// its truncation is the floor.
template <int M> struct HueParts
{
    typedef typename V<M>::I I;
    I redMax, greenMax, grey, offset;

    HueParts(I red, I green, I blue)
    {
        typedef typename V<M>::F F;
        const I max = vmax<M>(vmax<M>(red, green), blue);
        const I min = vmin<M>(vmin<M>(red, green), blue);
        redMax = red == max;
        greenMax = ~redMax & (green == max);
        const I numerator = redMax ? green - blue : greenMax ? blue - red : red - green;
        const I spread = max - min;
        grey = spread == 0;
        const F n = __builtin_convertvector(numerator, F);
        const F s = __builtin_convertvector(spread, F);
        // Greys divide by 200 instead of 0; they have no hue anyway.
        const F divisor = __builtin_convertvector(vmax<M>(spread, I {} + 1), F) * splat<M>(200.0f);
        const F quotient = (n * splat<M>(12000.0f) + s * splat<M>(12801.0f)) / divisor;
        offset = __builtin_convertvector(quotient, I) - 64;
    }

    // The hue in degrees, -1 for greys.
    I degrees() const
    {
        const I sector = redMax ? (offset < 0 ? I {} + 360 : I {})
            : greenMax          ? I {} + 120
                                : I {} + 240;
        return grey ? I {} - 1 : sector + offset;
    }
};

inline void hues(const QRgb* pixels, int count, int32_t* out)
{
    sweep(0, count, [&]<int M>(int x) {
        typedef typename V<M>::I I;
        typename V<M>::U p;
        std::memcpy(&p, pixels + x, sizeof p);
        store<M>(out + x,
            HueParts<M>((I)((p >> 16) & 0xff), (I)((p >> 8) & 0xff), (I)(p & 0xff)).degrees());
    });
}

inline int64_t colourRow(const QRgb* pixels, int w, int32_t* bins, int16_t* grey)
{
    typename V<Lanes>::I sums {};
    int64_t sum = 0;
    sweep(0, w, [&]<int M>(int x) {
        typedef typename V<M>::I I;
        typename V<M>::U p;
        std::memcpy(&p, pixels + x, sizeof p);
        const I red = (I)((p >> 16) & 0xff);
        const I green = (I)((p >> 8) & 0xff);
        const I blue = (I)(p & 0xff);
        store<M>(grey + x,
            __builtin_convertvector((11 * red + 16 * green + 5 * blue) >> 5, typename S<M>::I));
        // value / 43 is (value * 191) >> 13 for 8-bit values, which fits 16
        // bits: taken of blue and red, and of green and alpha, pairwise.
        typedef typename V<M>::H H;
        const H blueRed = (H)(p & 0x00ff00ffu) * 191 >> 13;
        const H greenAlpha = (H)((p >> 8) & 0x00ff00ffu) * 191 >> 13;
        const I br = (I)blueRed;
        store<M>(bins + x, (br >> 10) + (((I)greenAlpha & 7) << 3) + (br & 7));
        // Warm: 45 less the distance to hue 0, cool: that to hue 180, less
        // 45; each nothing beyond 45 degrees. Red hues lie within 60 degrees
        // of 0, that distance being the offset's size; green and blue ones
        // lie 60 less or more the offset from 180, and no nearer 0 than 60.
        const HueParts<M> hue(red, green, blue);
        const I zero = I {};
        const I warm = vmax<M>(zero, 45 - vabs<M>(hue.offset));
        const I fromCyan = hue.greenMax ? hue.offset - 60 : hue.offset + 60;
        const I cool = vmin<M>(zero, vabs<M>(fromCyan) - 45);
        const I term = hue.grey ? zero - 10 : hue.redMax ? warm : cool;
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
