#include "widgets/line_raster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QUILLMOSS_WIDE_KERNELS 1
#define WIDE __attribute__((target("avx2")))
#endif

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// About a quarter of a core's second-level cache.
constexpr qsizetype kBandBytes = 256 * 1024;
// Lines at least this steep (the sine of their angle) cross a row in runs of
// a few pixels: one pixel at a time beats setting up groups of four.
constexpr double kShortRuns = 0.35;
// Lines times rows from which the bands are spread over idle pool threads.
constexpr qsizetype kSpreadFrom = 64 * 512;

bool processorIsWide()
{
#if defined(QUILLMOSS_WIDE_KERNELS)
    // Made before main runs, when the processor's features are not read yet.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
std::atomic<bool> wideKernels{processorIsWide()};

// Each channel of a premultiplied pixel times a / 255.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// v clamped to [0, 1], as min and max rather than branches.
inline double unit(double v)
{
    return std::min(std::max(v, 0.0), 1.0);
}

// One pixel of a line, `across` and `along` being its centre's distances
// from the line and from its start.
inline void blend(quint32 *pixel, quint32 premultiplied, double half, double reach, double across, double along,
                  double length)
{
    const double end = std::min(along, length - along) + half + 0.5;
    const double cover = unit(reach - std::abs(across)) * unit(end);
    // No branches: an uncovered pixel blends as nothing (times 0, then times 255).
    const quint32 src = byteMul(premultiplied, quint32(cover * 255.0 + 0.5));
    *pixel = src + byteMul(*pixel, 255 - (src >> 24));
}

// std::floor and std::ceil are library calls without SSE4.1; these are not.
inline int floorInt(double v)
{
    const int i = int(v);
    return i - (v < double(i));
}
inline int ceilInt(double v)
{
    const int i = int(v);
    return i + (v > double(i));
}

// The x with lo <= a·x + b <= hi, as [from, to] (empty when from > to), given
// inverse = 1 / a, or 0 when a is 0.
inline void solve(double a, double inverse, double b, double lo, double hi, double &from, double &to)
{
    if (inverse == 0.0) {
        const bool inside = lo <= b && b <= hi;
        from = inside ? -1e9 : 1e9;
        to = inside ? 1e9 : -1e9;
        return;
    }
    const double x1 = (lo - b) * inverse;
    const double x2 = (hi - b) * inverse;
    from = a > 0 ? x1 : x2;
    to = a > 0 ? x2 : x1;
}

#if defined(__SSE2__)
// x / 255 for each 16-bit x up to 255 · 255, rounded as byteMul rounds.
inline __m128i div255(__m128i x)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), _mm_set1_epi16(0x80)), 8);
}

#if defined(QUILLMOSS_WIDE_KERNELS)
// x / 255 for each 16-bit x up to 255 · 255, as div255 rounds.
WIDE inline __m256i div255Wide(__m256i x)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), _mm256_set1_epi16(0x80)),
                             8);
}

// Four pixels' cover (0 to 255 each) of `color` (its channels as 16-bit
// lanes, twice) blended over them, as the four and two pixel kernels blend.
WIDE inline void blendCovers(__m256i color, quint32 *pixels, __m128i alpha)
{
    const __m128i alpha16 = _mm_packs_epi32(alpha, alpha);
    const __m128i pairs = _mm_unpacklo_epi16(alpha16, alpha16);
    const __m256i spread = _mm256_set_m128i(_mm_unpackhi_epi32(pairs, pairs), _mm_unpacklo_epi32(pairs, pairs));
    const __m256i src = div255Wide(_mm256_mullo_epi16(color, spread));
    const __m256i keep =
        _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xff), 0xff));
    __m128i *const at = reinterpret_cast<__m128i *>(pixels);
    const __m256i dst = _mm256_cvtepu8_epi16(_mm_loadu_si128(at));
    const __m256i out = _mm256_add_epi16(src, div255Wide(_mm256_mullo_epi16(dst, keep)));
    _mm_storeu_si128(at, _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1)));
}
#endif

// Blends four pixels of a row at a time. The colour and width are set once
// per stroke and the steps once per line, so a short run of a steep line
// costs little more than the four pixels.
class FourPixels {
public:
    FourPixels(quint32 premultiplied, double half)
        : _reach(_mm_set1_ps(float(half + 0.5))),
          _color(_mm_unpacklo_epi8(_mm_set1_epi32(int(premultiplied)), _mm_setzero_si128()))
    {}

    void setLine(double stepAcross, double stepAlong, double length)
    {
        const __m128 lane = _mm_set_ps(3, 2, 1, 0);
        _laneAcross = _mm_mul_ps(lane, _mm_set1_ps(float(stepAcross)));
        _laneAlong = _mm_mul_ps(lane, _mm_set1_ps(float(stepAlong)));
        _stepAcross = _mm_set1_ps(float(4 * stepAcross));
        _stepAlong = _mm_set1_ps(float(4 * stepAlong));
        _length = _mm_set1_ps(float(length));
    }

    // The pixels from `col` to `right`, four at a time while four fit before
    // `limit`; returns the first pixel left undone. Pixels past `right` but
    // before `limit` lie off the line and blend as nothing.
    int run(quint32 *scan, int col, int right, int limit, double across, double along) const
    {
        return runFrom(scan, col, right, limit, _mm_add_ps(_mm_set1_ps(float(across)), _laneAcross),
                       _mm_add_ps(_mm_set1_ps(float(along)), _laneAlong));
    }

#if defined(QUILLMOSS_WIDE_KERNELS)
    // run() eight pixels at a time while both fours would be its own, each
    // lane reached by the very additions run() makes; run() does the rest.
    WIDE int runWide(quint32 *scan, int col, int right, int limit, double across, double along) const
    {
        __m128 a = _mm_add_ps(_mm_set1_ps(float(across)), _laneAcross);
        __m128 t = _mm_add_ps(_mm_set1_ps(float(along)), _laneAlong);
        const __m256 zero = _mm256_setzero_ps();
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        const __m256 reach = _mm256_set_m128(_reach, _reach);
        const __m256 length = _mm256_set_m128(_length, _length);
        const __m256i color = _mm256_set_m128i(_color, _color);
        for (; col + 4 <= right && col + 7 <= limit; col += 8) {
            const __m128 aNext = _mm_add_ps(a, _stepAcross);
            const __m128 tNext = _mm_add_ps(t, _stepAlong);
            const __m256 a8 = _mm256_set_m128(aNext, a);
            const __m256 t8 = _mm256_set_m128(tNext, t);
            const __m256 side =
                _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(reach, _mm256_and_ps(a8, absMask)), zero), one);
            const __m256 end = _mm256_add_ps(_mm256_min_ps(t8, _mm256_sub_ps(length, t8)), reach);
            const __m256 cover = _mm256_mul_ps(side, _mm256_min_ps(_mm256_max_ps(end, zero), one));
            const __m256i alpha = _mm256_cvtps_epi32(_mm256_mul_ps(cover, _mm256_set1_ps(255.0f)));
            blendCovers(color, scan + col, _mm256_castsi256_si128(alpha));
            blendCovers(color, scan + col + 4, _mm256_extracti128_si256(alpha, 1));
            a = _mm_add_ps(aNext, _stepAcross);
            t = _mm_add_ps(tNext, _stepAlong);
        }
        return runFrom(scan, col, right, limit, a, t);
    }
#endif

private:
    int runFrom(quint32 *scan, int col, int right, int limit, __m128 a, __m128 t) const
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128i zeroI = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16(255);
        for (; col <= right && col + 3 <= limit; col += 4) {
            const __m128 side = _mm_min_ps(_mm_max_ps(_mm_sub_ps(_reach, _mm_and_ps(a, absMask)), zero), one);
            const __m128 end = _mm_add_ps(_mm_min_ps(t, _mm_sub_ps(_length, t)), _reach);
            const __m128 cover = _mm_mul_ps(side, _mm_min_ps(_mm_max_ps(end, zero), one));
            const __m128i alpha = _mm_cvtps_epi32(_mm_mul_ps(cover, _mm_set1_ps(255.0f)));
            const __m128i alpha16 = _mm_packs_epi32(alpha, alpha);
            const __m128i pairs = _mm_unpacklo_epi16(alpha16, alpha16);
            const __m128i srcLo = div255(_mm_mullo_epi16(_color, _mm_unpacklo_epi32(pairs, pairs)));
            const __m128i srcHi = div255(_mm_mullo_epi16(_color, _mm_unpackhi_epi32(pairs, pairs)));
            const __m128i keepLo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(srcLo, 0xff), 0xff));
            const __m128i keepHi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(srcHi, 0xff), 0xff));
            __m128i *const at = reinterpret_cast<__m128i *>(scan + col);
            const __m128i dst = _mm_loadu_si128(at);
            const __m128i lo = _mm_add_epi16(srcLo, div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zeroI), keepLo)));
            const __m128i hi = _mm_add_epi16(srcHi, div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zeroI), keepHi)));
            _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
            a = _mm_add_ps(a, _stepAcross);
            t = _mm_add_ps(t, _stepAlong);
        }
        return col;
    }

    __m128 _reach;
    __m128i _color;
    __m128 _laneAcross{}, _laneAlong{}, _stepAcross{}, _stepAlong{}, _length{};
};

// Blends two pixels at a time with the very arithmetic of blend(), in
// doubles and in the same order, so each pixel comes out as blend() makes it.
class TwoPixels {
public:
    TwoPixels(quint32 premultiplied, double half, double reach, double length)
        : _half(_mm_set1_pd(half)),
          _reach(_mm_set1_pd(reach)),
          _length(_mm_set1_pd(length)),
          _color(_mm_unpacklo_epi8(_mm_set1_epi32(int(premultiplied)), _mm_setzero_si128()))
    {}

    // `across` and `along` are each pixel's own, as blend() takes them.
    void blend(quint32 *pixels, double across0, double across1, double along0, double along1) const
    {
        const __m128d zero = _mm_setzero_pd();
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        const __m128d across = _mm_set_pd(across1, across0);
        const __m128d along = _mm_set_pd(along1, along0);
        // min and max with their operands in this order pick as std::min and std::max do.
        const __m128d nearEnd = _mm_min_pd(_mm_sub_pd(_length, along), along);
        const __m128d end = _mm_add_pd(_mm_add_pd(nearEnd, _half), _mm_set1_pd(0.5));
        const __m128d side = _mm_sub_pd(_reach, _mm_and_pd(across, absMask));
        const __m128d cover = _mm_mul_pd(_mm_min_pd(one, _mm_max_pd(zero, side)),
                                         _mm_min_pd(one, _mm_max_pd(zero, end)));
        const __m128i alpha =
            _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(cover, _mm_set1_pd(255.0)), _mm_set1_pd(0.5)));
        const __m128i alpha16 = _mm_packs_epi32(alpha, alpha);
        const __m128i pairs = _mm_unpacklo_epi16(alpha16, alpha16);
        const __m128i src = div255(_mm_mullo_epi16(_color, _mm_unpacklo_epi32(pairs, pairs)));
        const __m128i keep =
            _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xff), 0xff));
        __m128i *const at = reinterpret_cast<__m128i *>(pixels);
        const __m128i dst = _mm_unpacklo_epi8(_mm_loadl_epi64(at), _mm_setzero_si128());
        const __m128i out = _mm_add_epi16(src, div255(_mm_mullo_epi16(dst, keep)));
        _mm_storel_epi64(at, _mm_packus_epi16(out, out));
    }

private:
    __m128d _half, _reach, _length;
    __m128i _color;
};

#if defined(QUILLMOSS_WIDE_KERNELS)
// TwoPixels four pixels at a time: the same arithmetic in each lane.
struct FourExact {
    __m256d half, reach, length;
    __m256i color;
};

WIDE inline FourExact fourExact(quint32 premultiplied, double half, double reach, double length)
{
    const __m128i color = _mm_unpacklo_epi8(_mm_set1_epi32(int(premultiplied)), _mm_setzero_si128());
    return FourExact{_mm256_set1_pd(half), _mm256_set1_pd(reach), _mm256_set1_pd(length),
                     _mm256_set_m128i(color, color)};
}

WIDE inline void blendFour(const FourExact &k, quint32 *pixels, __m256d across, __m256d along)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d nearEnd = _mm256_min_pd(_mm256_sub_pd(k.length, along), along);
    const __m256d end = _mm256_add_pd(_mm256_add_pd(nearEnd, k.half), _mm256_set1_pd(0.5));
    const __m256d side = _mm256_sub_pd(k.reach, _mm256_and_pd(across, absMask));
    const __m256d cover =
        _mm256_mul_pd(_mm256_min_pd(one, _mm256_max_pd(zero, side)), _mm256_min_pd(one, _mm256_max_pd(zero, end)));
    blendCovers(k.color, pixels,
                _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(cover, _mm256_set1_pd(255.0)), _mm256_set1_pd(0.5))));
}
#endif
#endif

// Each line once: where it starts, its direction and the rows it touches.
struct Prepared {
    double x0, y0, ux, uy, nx, ny, inverseNx, inverseUx, length;
    int top, bottom;
};

// The lines that reach a row of `area`, into `prepared`; lines with an
// endless extent are dropped.
void prepareLines(const QVector<QLineF> &lines, const QRect &area, double half, double reach,
                  std::vector<Prepared> &prepared)
{
    prepared.clear();
    prepared.reserve(size_t(lines.size()));
    for (const QLineF &line : lines) {
        Prepared l{};
        l.x0 = line.x1();
        l.y0 = line.y1();
        l.ux = line.x2() - l.x0;
        l.uy = line.y2() - l.y0;
        l.length = std::hypot(l.ux, l.uy);
        if (!std::isfinite(l.length))
            continue;
        if (l.length > 1e-9) {
            l.ux /= l.length;
            l.uy /= l.length;
        } else {
            l.ux = 1;
            l.uy = 0;
        }
        l.nx = -l.uy;
        l.ny = l.ux;
        l.inverseNx = std::abs(l.nx) < 1e-12 ? 0.0 : 1.0 / l.nx;
        l.inverseUx = std::abs(l.ux) < 1e-12 ? 0.0 : 1.0 / l.ux;
        l.top = std::max(area.top(), floorInt(std::max(-1e9, std::min(l.y0, line.y2()) - reach - half)));
        l.bottom = std::min(area.bottom(), ceilInt(std::min(1e9, std::max(l.y0, line.y2()) + reach + half)));
        if (l.top <= l.bottom)
            prepared.push_back(l);
    }
}

// The prepared lines of one colour.
struct ColourLines {
    std::vector<Prepared> lines;
    quint32 premultiplied;
};

// What one stroke blends: the lines of each colour, the clip, the image's
// pixels, the width, and the rows of a band.
struct BandStroke {
    const std::vector<ColourLines> &colours;
    const QRect area;
    quint32 *const bits;
    const qsizetype stride;
    const double half;
    const double reach;
    const bool thin;
    const int band;
    const bool wide;
    const bool clear;
};

// The rows from `top` to `bottom` of the stroke's area made transparent.
void clearRows(const BandStroke &s, int top, int bottom)
{
    for (int row = top; row <= bottom; ++row)
        std::fill_n(s.bits + qsizetype(row) * s.stride + s.area.left(), s.area.width(), 0u);
}

#if defined(__SSE2__)
// A steep line's pixels of a row from `col` to `right`, two at a time and then
// the last, `across` and `along` being those of the pixel at `col`.
inline void steepRest(const BandStroke &s, quint32 premultiplied, const Prepared &l, const TwoPixels &two,
                      quint32 *scan, int col, int right, double across, double along)
{
    for (; col < right; col += 2) {
        const double across1 = across + l.nx;
        const double along1 = along + l.ux;
        two.blend(scan + col, across, across1, along, along1);
        across = across1 + l.nx;
        along = along1 + l.ux;
    }
    for (; col <= right; ++col, across += l.nx, along += l.ux)
        blend(scan + col, premultiplied, s.half, s.reach, across, along, l.length);
}
#endif

// Where a steep line crosses a row: the pixels it reaches there and the
// distances across and along it of the first of them.
struct SteepRow {
    quint32 *scan;
    int left, right;
    double across, along;
};

inline SteepRow steepRow(const BandStroke &s, const Prepared &l, int row, double xPerRow, double span)
{
    const double py = row + 0.5 - l.y0;
    const double centre = l.x0 + py * xPerRow;
    const int left = std::max(s.area.left(), ceilInt(std::max(centre - span, -1e9) - 0.5));
    const int right = std::min(s.area.right(), floorInt(std::min(centre + span, 1e9) - 0.5));
    const double px = left + 0.5 - l.x0;
    return {s.bits + qsizetype(row) * s.stride, left, right, px * l.nx + py * l.ny, px * l.ux + py * l.uy};
}

// A thin steep line touches a handful of pixels per row. Its centre moves
// by a fixed step from row to row and the pixels it touches lie within a
// fixed reach of it, so a row costs its few blends and nothing else.
void strokeSteep(const BandStroke &s, quint32 premultiplied, const Prepared &l, int top, int bottom)
{
    const double xPerRow = l.ux / l.uy;
    const double span = s.reach / std::abs(l.uy);
#if defined(__SSE2__)
    const TwoPixels two(premultiplied, s.half, s.reach, l.length);
#endif
    for (int row = top; row <= bottom; ++row) {
        SteepRow r = steepRow(s, l, row, xPerRow, span);
#if defined(__SSE2__)
        steepRest(s, premultiplied, l, two, r.scan, r.left, r.right, r.across, r.along);
#else
        for (int col = r.left; col <= r.right; ++col, r.across += l.nx, r.along += l.ux)
            blend(r.scan + col, premultiplied, s.half, s.reach, r.across, r.along, l.length);
#endif
    }
}

#if defined(QUILLMOSS_WIDE_KERNELS)
// strokeSteep four pixels at a time. Each pixel's distances come from the
// same chain of additions, so it comes out as strokeSteep makes it; the up to
// three pixels a group reaches past the row's last lie off the line and blend
// as nothing.
WIDE void strokeSteepWide(const BandStroke &s, quint32 premultiplied, const Prepared &l, int top, int bottom)
{
    const double xPerRow = l.ux / l.uy;
    const double span = s.reach / std::abs(l.uy);
    const FourExact four = fourExact(premultiplied, s.half, s.reach, l.length);
    const TwoPixels two(premultiplied, s.half, s.reach, l.length);
    const int limit = s.area.right();
    for (int row = top; row <= bottom; ++row) {
        const SteepRow r = steepRow(s, l, row, xPerRow, span);
        quint32 *const scan = r.scan;
        const int right = r.right;
        double across = r.across;
        double along = r.along;
        int col = r.left;
        for (; col <= right && col + 3 <= limit; col += 4) {
            const double across1 = across + l.nx;
            const double across2 = across1 + l.nx;
            const double across3 = across2 + l.nx;
            const double along1 = along + l.ux;
            const double along2 = along1 + l.ux;
            const double along3 = along2 + l.ux;
            blendFour(four, scan + col, _mm256_set_pd(across3, across2, across1, across),
                      _mm256_set_pd(along3, along2, along1, along));
            across = across3 + l.nx;
            along = along3 + l.ux;
        }
        steepRest(s, premultiplied, l, two, scan, col, right, across, along);
    }
}
#endif

#if defined(__SSE2__)
void strokeRows(const BandStroke &s, quint32 premultiplied, const Prepared &l, int top, int bottom,
                const FourPixels &four)
#else
void strokeRows(const BandStroke &s, quint32 premultiplied, const Prepared &l, int top, int bottom)
#endif
{
    for (int row = top; row <= bottom; ++row) {
        const double py = row + 0.5 - l.y0;
        // Pixel centres within the band across the line and its extent along it.
        double acrossFrom, acrossTo, alongFrom, alongTo;
        solve(l.nx, l.inverseNx, py * l.ny, -s.reach, s.reach, acrossFrom, acrossTo);
        solve(l.ux, l.inverseUx, py * l.uy, -s.reach, l.length + s.reach, alongFrom, alongTo);
        const double from = std::max(acrossFrom, alongFrom) + l.x0;
        const double to = std::min(acrossTo, alongTo) + l.x0;
        if (!(from <= to))
            continue;
        const int left = std::max(s.area.left(), ceilInt(std::max(from, -1e9) - 0.5));
        const int right = std::min(s.area.right(), floorInt(std::min(to, 1e9) - 0.5));
        quint32 *const scan = s.bits + qsizetype(row) * s.stride;
        // Distances across and along the line move by a fixed step per pixel.
        const double px = left + 0.5 - l.x0;
        double across = px * l.nx + py * l.ny;
        double along = px * l.ux + py * l.uy;
        int col = left;
#if defined(__SSE2__)
        // Groups start on a multiple of four: lines crossing the same pixels then
        // load exactly what an earlier group stored, which the processor forwards
        // instead of waiting for the store to land.
        const int aligned = left - (left & 3);
        if (aligned >= s.area.left()) {
            const int back = left - aligned;
            const double from = across - back * l.nx;
            const double fromAlong = along - back * l.ux;
#if defined(QUILLMOSS_WIDE_KERNELS)
            const int done = s.wide ? four.runWide(scan, aligned, right, s.area.right(), from, fromAlong)
                                    : four.run(scan, aligned, right, s.area.right(), from, fromAlong);
#else
            const int done = four.run(scan, aligned, right, s.area.right(), from, fromAlong);
#endif
            col = std::max(left, done);
            across += (col - left) * l.nx;
            along += (col - left) * l.ux;
        }
#endif
        for (; col <= right; ++col, across += l.nx, along += l.ux)
            blend(scan + col, premultiplied, s.half, s.reach, across, along, l.length);
    }
}

// Every colour's lines over the rows of one band, colour after colour, so the
// band's pixels stay in the cache for all of them.
void paintBand(const BandStroke &s, int index)
{
    const int bandTop = s.area.top() + index * s.band;
    const int bandBottom = std::min(s.area.bottom(), bandTop + s.band - 1);
    if (s.clear)
        clearRows(s, bandTop, bandBottom);
    for (const ColourLines &colour : s.colours) {
        const quint32 premultiplied = colour.premultiplied;
#if defined(__SSE2__)
        FourPixels four(premultiplied, s.half);
#endif
        for (const Prepared &l : colour.lines) {
            const int top = std::max(l.top, bandTop);
            const int bottom = std::min(l.bottom, bandBottom);
            if (top > bottom)
                continue;
            if (s.thin && std::abs(l.uy) > kShortRuns) {
#if defined(QUILLMOSS_WIDE_KERNELS)
                if (s.wide) {
                    strokeSteepWide(s, premultiplied, l, top, bottom);
                    continue;
                }
#endif
                strokeSteep(s, premultiplied, l, top, bottom);
                continue;
            }
#if defined(__SSE2__)
            four.setLine(l.nx, l.ux, l.length);
            strokeRows(s, premultiplied, l, top, bottom, four);
#else
            strokeRows(s, premultiplied, l, top, bottom);
#endif
        }
    }
}

// What the threads that paint bands share. Held by each of them, so a thread
// the pool starts late, after every band is done, finds nothing left and goes.
struct BandJob {
    explicit BandJob(const BandStroke &s, int count) : stroke(s), bands(count) {}
    const BandStroke stroke;
    const int bands;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    QSemaphore allDone;

    void takeBands()
    {
        for (int index = next.fetch_add(1); index < bands; index = next.fetch_add(1)) {
            paintBand(stroke, index);
            if (finished.fetch_add(1) + 1 == bands)
                allDone.release();
        }
    }
};

// Bands share no pixels and each takes the lines in order, so spreading
// them over threads changes nothing in the result. Only idle pool threads
// are asked; this thread takes bands as well and waits only for bands that
// are being painted, not for a helper the system has yet to run.
void paintBands(const BandStroke &stroke, int bands, int helpers)
{
    if (helpers <= 0) {
        for (int index = 0; index < bands; ++index)
            paintBand(stroke, index);
        return;
    }
    const auto job = std::make_shared<BandJob>(stroke, bands);
    for (int asked = 0; asked < helpers; ++asked) {
        if (!QThreadPool::globalInstance()->tryStart([job]() { job->takeBands(); }))
            break;
    }
    job->takeBands();
    job->allDone.acquire();
}

}  // namespace

void LineRaster::useWideKernels(bool use)
{
    wideKernels.store(use && processorIsWide(), std::memory_order_relaxed);
}

void LineRaster::stroke(QImage &image, const QRect &clip, const QVector<QLineF> &lines, const QColor &color,
                        qreal width)
{
    stroke(image, clip, QVector<Stroke>{Stroke{lines, color}}, width);
}

void LineRaster::stroke(QImage &image, const QRect &clip, const QVector<Stroke> &strokes, qreal width)
{
    strokeInto(image, clip, strokes, width, false);
}

void LineRaster::strokeOnClear(QImage &image, const QRect &clip, const QVector<Stroke> &strokes, qreal width)
{
    strokeInto(image, clip, strokes, width, true);
}

void LineRaster::strokeInto(QImage &image, const QRect &clip, const QVector<Stroke> &strokes, qreal width, bool clear)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QRect area = clip.intersected(image.rect());
    if (area.isEmpty())
        return;
    const double half = width / 2.0;
    // Coverage falls off linearly over the pixel on each side of the edge.
    const double reach = half + 0.5;
    // Kept from stroke to stroke: freeing a frame's worth of lines let the
    // heap hand its top back to the system, and the next frame fault it in
    // again. Only the painting bands read it, and they are done on return.
    thread_local std::vector<ColourLines> colours;
    size_t used = 0;
    qsizetype lineCount = 0;
    for (const Stroke &s : strokes) {
        if (s.lines.isEmpty() || width <= 0)
            continue;
        if (used == colours.size())
            colours.emplace_back();
        ColourLines &colour = colours[used++];
        prepareLines(s.lines, area, half, reach, colour.lines);
        colour.premultiplied = qPremultiply(s.color.rgba());
        lineCount += qsizetype(colour.lines.size());
    }
    // Entries past the ones in use keep their storage but paint nothing.
    for (size_t i = used; i < colours.size(); ++i)
        colours[i].lines.clear();
    if (lineCount == 0 && !clear)
        return;
    // A band of rows at a time, so the pixels being blended stay in the cache.
    const int band = std::max(1, int(kBandBytes / std::max<qsizetype>(1, image.bytesPerLine())));
    const int bands = (area.height() + band - 1) / band;
    const BandStroke stroke{colours,
                            area,
                            reinterpret_cast<quint32 *>(image.bits()),
                            image.bytesPerLine() / 4,
                            half,
                            reach,
                            width <= 2.0,
                            band,
                            wideKernels.load(std::memory_order_relaxed),
                            clear};
    if (lineCount == 0) {
        clearRows(stroke, area.top(), area.bottom());
        return;
    }
    int helpers = 0;
    if (bands > 1 && lineCount * area.height() >= kSpreadFrom)
        helpers = std::min(bands, QThreadPool::globalInstance()->maxThreadCount()) - 1;
    paintBands(stroke, bands, helpers);
}
