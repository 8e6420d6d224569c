#include "AlphaComposite.h"

#include "VectorCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NIMBREL_HAVE_AVX2_KERNEL 1
#endif

namespace quartz::render {

namespace {

    // x * y / 255 for channels, rounded as the pixel library rounds it.
    inline std::uint32_t multiply(std::uint32_t x, std::uint32_t y)
    {
        std::uint32_t t = x * y + 0x80;
        return ((t >> 8) + t) >> 8;
    }

    inline std::uint32_t overPixel(std::uint32_t s, std::uint32_t d, std::uint32_t weight)
    {
        std::uint32_t inverse = 255 - multiply(s >> 24, weight);
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            std::uint32_t channel = multiply((d >> shift) & 0xff, inverse) + multiply((s >> shift) & 0xff, weight);
            out |= std::min<std::uint32_t>(channel, 255) << shift;
        }
        return out;
    }

    // Each pixel of `from` over the pixel of `under` beside it, into `out` (which may be `under`).
    void overRowPortable(const std::uint32_t* from, const std::uint32_t* under, std::uint32_t* out, int count, std::uint32_t weight)
    {
        for (int x = 0; x < count; ++x)
            out[x] = overPixel(from[x], under[x], weight);
    }

#if defined(NIMBREL_HAVE_AVX2_KERNEL)
    // x * y / 255 on sixteen 16-bit channels: t * 257 >> 16 is (t + (t >> 8)) >> 8 for every
    // 16-bit t.
    __attribute__((target("avx2"))) inline __m256i multiplyChannels(__m256i x, __m256i y)
    {
        __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(0x80));
        return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x0101));
    }

    // Eight pixels at a time, split into their even channels (blue and red) and their odd ones
    // (green and alpha), each channel in a 16-bit lane, by masks and shifts: unpacking by
    // shuffles, which processors run on a single port, made the loop a quarter slower. One
    // shuffle does place each pixel's weighted alpha in both lanes of its pair, in place of two
    // shifts and a mask. Every product is at most 255, so the products are packed back into
    // bytes before they are summed, and the sum saturates at 255 byte by byte, as the pixel
    // library's addition does. Eight transparent pixels leave what is under them, whatever the
    // weight: the weighted source is zero and the destination's weight 255, which multiplies
    // exactly.
    __attribute__((target("avx2"))) void overRowAVX2(
        const std::uint32_t* from, const std::uint32_t* under, std::uint32_t* out, int count, std::uint32_t weight)
    {
        const __m256i lowBytes = _mm256_set1_epi16(0x00ff);
        // Byte 2 of each pixel (its weighted alpha in the odd lanes) into bytes 0 and 2.
        const __m256i alphas = _mm256_setr_epi8(
            2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1, 2, -1, 2, -1, 6, -1, 6, -1, 10, -1, 10, -1, 14, -1, 14, -1);
        const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
        int x = 0;
        for (; x + 8 <= count; x += 8) {
            __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + x));
            if (_mm256_testz_si256(s, s)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), d);
                continue;
            }
            __m256i sEven = multiplyChannels(_mm256_and_si256(s, lowBytes), w);
            __m256i sOdd = multiplyChannels(_mm256_srli_epi16(s, 8), w);
            // 255 minus the weighted alpha, which is at most 255.
            __m256i inverse = _mm256_xor_si256(_mm256_shuffle_epi8(sOdd, alphas), lowBytes);
            __m256i dEven = multiplyChannels(_mm256_and_si256(d, lowBytes), inverse);
            __m256i dOdd = multiplyChannels(_mm256_srli_epi16(d, 8), inverse);
            __m256i weighted = _mm256_or_si256(sEven, _mm256_slli_epi16(sOdd, 8));
            __m256i left = _mm256_or_si256(dEven, _mm256_slli_epi16(dOdd, 8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_adds_epu8(left, weighted));
        }
        overRowPortable(from + x, under + x, out + x, count - x, weight);
    }
#endif

    void overRow(const std::uint32_t* from, const std::uint32_t* under, std::uint32_t* out, int count, std::uint32_t weight)
    {
#if defined(NIMBREL_HAVE_AVX2_KERNEL)
        if (wideVectorCodeInUse()) {
            overRowAVX2(from, under, out, count, weight);
            return;
        }
#endif
        overRowPortable(from, under, out, count, weight);
    }

    // The region within the source and the destination, and the weight; empty when nothing is
    // painted.
    IntRect paintedRegion(const PixelView& source, int originX, int originY, const PixelView& dest, IntRect region, std::uint32_t weight)
    {
        if (!source.data || source.opaque || !dest.data || weight == 0)
            return {};
        IntRect placed { originX, originY, source.width, source.height };
        return region.intersection(placed).intersection(dest.bounds());
    }

}

std::uint32_t cairoAlphaWeight(double alpha)
{
    double clamped = std::clamp(alpha, 0.0, 1.0);
    return static_cast<std::uint32_t>(clamped * 65535.0 + 0.5) >> 8;
}

void paintOverAtAlpha(const PixelView& source, int originX, int originY, const PixelView& dest, IntRect region, double alpha)
{
    std::uint32_t weight = cairoAlphaWeight(alpha);
    region = paintedRegion(source, originX, originY, dest, region, weight);
    for (int y = region.y; y < region.maxY(); ++y) {
        const std::uint32_t* from = source.row(y - originY) + (region.x - originX);
        std::uint32_t* out = dest.row(y) + region.x;
        overRow(from, out, out, region.width, weight);
    }
}

void paintOverAtAlphaOnto(const PixelView& source, int originX, int originY, const PixelView& under, int underX, int underY,
    const PixelView& dest, const IntRect& region, double alpha)
{
    IntRect placed { originX, originY, source.width, source.height };
    IntRect placedUnder { underX, underY, under.width, under.height };
    if (!source.data || source.opaque || !under.data || !dest.data || region.isEmpty()
        || !(region.intersection(placed).intersection(placedUnder).intersection(dest.bounds()) == region))
        return;
    std::uint32_t weight = cairoAlphaWeight(alpha);
    for (int y = region.y; y < region.maxY(); ++y) {
        const std::uint32_t* from = source.row(y - originY) + (region.x - originX);
        const std::uint32_t* below = under.row(y - underY) + (region.x - underX);
        std::uint32_t* out = dest.row(y) + region.x;
        if (weight == 0)
            std::memcpy(out, below, static_cast<std::size_t>(region.width) * sizeof(std::uint32_t));
        else
            overRow(from, below, out, region.width, weight);
    }
}

}
