#include "Upsample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NIMBREL_HAVE_AVX2_KERNEL 1
#endif

namespace quartz::render {

namespace {

    // Two pixels as eight 16-bit channels, and the eight bytes they are stored in. The compiler
    // turns the arithmetic on these into the machine's vector instructions (and into plain code
    // where there are none).
    using Pair = std::int16_t __attribute__((vector_size(16)));
    using PairBytes = std::uint8_t __attribute__((vector_size(8)));

    Pair loadPair(const std::uint32_t* pixels)
    {
        PairBytes bytes;
        std::memcpy(&bytes, pixels, sizeof bytes);
        return __builtin_convertvector(bytes, Pair);
    }

    Pair broadcast(std::uint32_t pixel)
    {
        std::uint32_t two[2] = { pixel, pixel };
        return loadPair(two);
    }

    // Channels known to lie within 0...255.
    void storePair(std::uint32_t* out, Pair channels)
    {
        PairBytes bytes = __builtin_convertvector(channels, PairBytes);
        std::memcpy(out, &bytes, sizeof bytes);
    }

    // a + (b - a) * weight / 128 on every channel, for weights from 0 to 128; the result stays
    // between a and b.
    Pair lerp(Pair a, Pair b, Pair weight) { return a + (((b - a) * weight) >> 7); }

    // Where the stretched pixels go, two at a time: written as they are, or mixed into what is
    // there with a constant weight in 128ths (an opaque blur over a translucent layer, or under
    // a constant coverage).
    struct Write {
        void put(std::uint32_t* out, Pair pixels) const { storePair(out, pixels); }
    };

    struct Mix {
        Pair weight;
        void put(std::uint32_t* out, Pair pixels) const { storePair(out, lerp(loadPair(out), pixels, weight)); }
    };

    // Hands one pixel to the sink without touching its neighbour.
    template<typename Sink> void putOne(const Sink& sink, std::uint32_t* out, Pair pixels)
    {
        std::uint32_t scratch[2] = { *out, 0 };
        sink.put(scratch, pixels);
        *out = scratch[0];
    }

    // The outputs [from, to) of a row of samples stretched by the factor F (a power of two
    // from 4 to 32), handed to the sink at out[0 ... to - from).
    //
    // Sample k stands for outputs [k F, (k + 1) F), centred at k F + F / 2. Between the
    // centres of samples k and k + 1 lie F outputs, output j at the fraction (j + 0.5) / F of
    // the way; in 128ths of the difference d = b - a it is a * 128 + d * (128 j + 64) / F. Each
    // pair is the one before plus d * 256 / F, so an interval costs one multiplication and an
    // addition per pair. The values stay between a * 128 and b * 128, inside 16 bits. Before
    // the first centre and after the last, outputs repeat the end samples.
    template<int F, typename Sink>
    void expandRow(const std::uint32_t* samples, int count, int from, int to, std::uint32_t* out, const Sink& sink)
    {
        static_assert(F >= 4 && F <= 32 && (F & (F - 1)) == 0);
        constexpr int pairShift = __builtin_ctz(256 / F);
        constexpr std::int16_t w0 = 64 / F;
        constexpr std::int16_t w1 = (128 + 64) / F;
        const Pair firstWeights = { w0, w0, w0, w0, w1, w1, w1, w1 };

        auto repeat = [&](std::uint32_t pixel, int x0, int x1) {
            Pair same = broadcast(pixel);
            int x = x0;
            for (; x + 2 <= x1; x += 2)
                sink.put(out + (x - from), same);
            if (x < x1)
                putOne(sink, out + (x - from), same);
        };
        if (from < std::min(to, F / 2))
            repeat(samples[0], from, std::min(to, F / 2));
        for (int k = std::max(0, (from - F / 2) / F); k + 1 < count; ++k) {
            int start = k * F + F / 2;
            if (start >= to)
                break;
            if (start + F <= from)
                continue;
            Pair a = broadcast(samples[k]);
            Pair d = broadcast(samples[k + 1]) - a;
            Pair step = d << pairShift;
            Pair value = (a << 7) + d * firstWeights;
            bool whole = start >= from && start + F <= to;
            for (int j = 0; j < F; j += 2) {
                int x = start + j;
                if (whole) {
                    sink.put(out + (x - from), value >> 7);
                } else if (x + 2 > from && x < to) {
                    // An interval cut by the window: only its pixels inside.
                    std::uint32_t both[2];
                    storePair(both, value >> 7);
                    for (int i = 0; i < 2; ++i) {
                        if (x + i >= from && x + i < to)
                            putOne(sink, out + (x + i - from), broadcast(both[i]));
                    }
                }
                // Not past the last pair, where the sums would leave 16 bits.
                if (j + 2 < F)
                    value += step;
            }
        }
        int tailStart = std::max(from, (count - 1) * F + F / 2);
        if (tailStart < to)
            repeat(samples[count - 1], tailStart, to);
    }

    // Any other factor, one pixel at a time.
    template<typename Sink>
    void expandAnyFactor(const std::uint32_t* samples, int count, int factor, int from, int to, std::uint32_t* out, const Sink& sink)
    {
        for (int x = from; x < to; ++x) {
            double u = (x + 0.5) / factor - 0.5;
            int i = static_cast<int>(std::floor(u));
            auto weight = static_cast<std::int16_t>(std::lround((u - i) * 128));
            Pair a = broadcast(samples[std::clamp(i, 0, count - 1)]);
            Pair b = broadcast(samples[std::clamp(i + 1, 0, count - 1)]);
            putOne(sink, out + (x - from), lerp(a, b, Pair {} + weight));
        }
    }

    template<typename Sink>
    void expand(const std::uint32_t* samples, int count, int factor, int from, int to, std::uint32_t* out, const Sink& sink)
    {
        switch (factor) {
        case 4:
            return expandRow<4>(samples, count, from, to, out, sink);
        case 8:
            return expandRow<8>(samples, count, from, to, out, sink);
        case 16:
            return expandRow<16>(samples, count, from, to, out, sink);
        case 32:
            return expandRow<32>(samples, count, from, to, out, sink);
        default:
            return expandAnyFactor(samples, count, factor, from, to, out, sink);
        }
    }

    // The row's outputs [from, to), written (mixWeight < 0) or mixed in with the weight in
    // 128ths.
    void stretchRowPortable(const std::uint32_t* samples, int count, int factor, int from, int to, std::uint32_t* out, int mixWeight)
    {
        if (mixWeight < 0)
            expand(samples, count, factor, from, to, out, Write {});
        else
            expand(samples, count, factor, from, to, out, Mix { Pair {} + static_cast<std::int16_t>(mixWeight) });
    }

#if defined(NIMBREL_HAVE_AVX2_KERNEL)
    // The same for processors with 256-bit vector units, eight pixels at a time, for the
    // intervals that lie wholly inside the window; the rest goes the portable way.
    //
    // A 256-bit register holds two 128-bit lanes, and AVX2 packs within each lane, so the
    // register `low` carries pixels (0, 1 | 4, 5) of eight and `high` carries (2, 3 | 6, 7):
    // packing the two then gives the eight pixels in order.
    __attribute__((target("avx2"))) void stretchRowAVX2(
        const std::uint32_t* samples, int count, int factor, int from, int to, std::uint32_t* out, int mixWeight)
    {
        if (factor < 8 || factor > 32) {
            stretchRowPortable(samples, count, factor, from, to, out, mixWeight);
            return;
        }
        int half = factor / 2;
        int firstWhole = std::max(0, (from - half + factor - 1) / factor);
        int endWhole = std::min(count - 1, (to - half) / factor);
        if (endWhole <= firstWhole) {
            stretchRowPortable(samples, count, factor, from, to, out, mixWeight);
            return;
        }
        int wholeFrom = firstWhole * factor + half;
        int wholeTo = endWhole * factor + half;
        stretchRowPortable(samples, count, factor, from, wholeFrom, out, mixWeight);

        int shift = __builtin_ctz(static_cast<unsigned>(128 / factor));
        auto w = [&](int j) { return static_cast<short>((128 * j + 64) / factor); };
        // _mm256_set_epi16 lists the channels from the last to the first.
        const __m256i weights
            = _mm256_set_epi16(w(5), w(5), w(5), w(5), w(4), w(4), w(4), w(4), w(1), w(1), w(1), w(1), w(0), w(0), w(0), w(0));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i mix = _mm256_set1_epi16(static_cast<short>(mixWeight));
        std::uint32_t* o = out + (wholeFrom - from);
        for (int k = firstWhole; k < endWhole; ++k) {
            __m256i a = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(samples[k])), zero);
            __m256i d = _mm256_sub_epi16(_mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(samples[k + 1])), zero), a);
            __m256i pixelStep = _mm256_sll_epi16(d, _mm_cvtsi32_si128(shift));
            __m256i low = _mm256_add_epi16(_mm256_slli_epi16(a, 7), _mm256_mullo_epi16(d, weights));
            __m256i high = _mm256_add_epi16(low, _mm256_slli_epi16(pixelStep, 1));
            __m256i octStep = _mm256_slli_epi16(pixelStep, 3);
            for (int j = 0; j < factor; j += 8) {
                __m256i lo = _mm256_srai_epi16(low, 7);
                __m256i hi = _mm256_srai_epi16(high, 7);
                if (mixWeight >= 0) {
                    __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + j));
                    __m256i oldLow = _mm256_unpacklo_epi8(old, zero);
                    __m256i oldHigh = _mm256_unpackhi_epi8(old, zero);
                    lo = _mm256_add_epi16(oldLow, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(lo, oldLow), mix), 7));
                    hi = _mm256_add_epi16(oldHigh, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(hi, oldHigh), mix), 7));
                }
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + j), _mm256_packus_epi16(lo, hi));
                // Not past the last eight, where the sums would leave 16 bits.
                if (j + 8 < factor) {
                    low = _mm256_add_epi16(low, octStep);
                    high = _mm256_add_epi16(high, octStep);
                }
            }
            o += factor;
        }
        stretchRowPortable(samples, count, factor, wholeTo, to, out + (wholeTo - from), mixWeight);
    }
#endif

    void stretchRow(const std::uint32_t* samples, int count, int factor, int from, int to, std::uint32_t* out, int mixWeight)
    {
#if defined(NIMBREL_HAVE_AVX2_KERNEL)
        if (wideVectorCodeInUse()) {
            stretchRowAVX2(samples, count, factor, from, to, out, mixWeight);
            return;
        }
#endif
        stretchRowPortable(samples, count, factor, from, to, out, mixWeight);
    }

    // out = out + (from - out) * weight / 128 on every channel, as the stretch mixes its pixels
    // into a row.
    void mixRowPortable(const std::uint32_t* from, std::uint32_t* out, int count, int weight)
    {
        Mix mix { Pair {} + static_cast<std::int16_t>(weight) };
        int x = 0;
        for (; x + 2 <= count; x += 2)
            mix.put(out + x, loadPair(from + x));
        if (x < count)
            putOne(mix, out + x, broadcast(from[x]));
    }

#if defined(NIMBREL_HAVE_AVX2_KERNEL)
    __attribute__((target("avx2"))) void mixRowAVX2(const std::uint32_t* from, std::uint32_t* out, int count, int weight)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i mix = _mm256_set1_epi16(static_cast<short>(weight));
        int x = 0;
        for (; x + 8 <= count; x += 8) {
            __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
            __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
            __m256i nowLow = _mm256_unpacklo_epi8(now, zero), nowHigh = _mm256_unpackhi_epi8(now, zero);
            __m256i oldLow = _mm256_unpacklo_epi8(old, zero), oldHigh = _mm256_unpackhi_epi8(old, zero);
            __m256i lo = _mm256_add_epi16(oldLow, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(nowLow, oldLow), mix), 7));
            __m256i hi = _mm256_add_epi16(oldHigh, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(nowHigh, oldHigh), mix), 7));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
        }
        mixRowPortable(from + x, out + x, count - x, weight);
    }
#endif

    void mixRow(const std::uint32_t* from, std::uint32_t* out, int count, int weight)
    {
#if defined(NIMBREL_HAVE_AVX2_KERNEL)
        if (wideVectorCodeInUse()) {
            mixRowAVX2(from, out, count, weight);
            return;
        }
#endif
        mixRowPortable(from, out, count, weight);
    }

    // The vertical step: the two rows of the small image around the output row, mixed.
    void mixRows(const std::uint32_t* above, const std::uint32_t* below, int width, int weight, std::uint32_t* out)
    {
        Pair w = Pair {} + static_cast<std::int16_t>(weight);
        int x = 0;
        for (; x + 2 <= width; x += 2)
            storePair(out + x, lerp(loadPair(above + x), loadPair(below + x), w));
        if (x < width) {
            std::uint32_t a[2] = { above[x], 0 }, b[2] = { below[x], 0 }, mixed[2];
            storePair(mixed, lerp(loadPair(a), loadPair(b), w));
            out[x] = mixed[0];
        }
    }

    // One pixel source over, the source weighted by k (0 to 255).
    std::uint32_t overPixel(std::uint32_t s, std::uint32_t d, std::uint32_t k)
    {
        std::uint32_t scaledAlpha = divide255(alphaOf(s) * k);
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            std::uint32_t channel = divide255(((s >> shift) & 0xff) * k) + divide255(((d >> shift) & 0xff) * (255 - scaledAlpha));
            out |= std::min<std::uint32_t>(channel, 255) << shift;
        }
        return out;
    }

    int mixWeight(std::uint32_t k) { return static_cast<int>((k * 128 + 127) / 255); }

    std::uint32_t alphaIn255ths(double alpha) { return static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)); }

    // The row's spans of coverage within the region; all of it fully covered without a clip.
    DeviceClip::RowSpans spansOf(const DeviceClip* clip, int y, const IntRect& region)
    {
        if (clip)
            return clip->row(y, region.x, region.maxX());
        return { region.x, region.maxX(), region.x, region.maxX(), 255 };
    }

    // Source over for the outputs [x0, x1) of row y, each pixel weighted by its own coverage
    // and the alpha; `from[i]` is the pixel for x0 + i.
    void overEdge(const std::uint32_t* from, std::uint32_t* out, int x0, int x1, int y, const DeviceClip* clip, std::uint32_t alpha255)
    {
        for (int x = x0; x < x1; ++x) {
            std::uint32_t k = divide255((clip ? clip->coverageAt(x, y) : 255) * alpha255);
            if (k > 0)
                out[x] = overPixel(from[x - x0], out[x], k);
        }
    }

    // Source over for `count` pixels at one weight.
    void overSpan(const std::uint32_t* from, std::uint32_t* out, int count, std::uint32_t k)
    {
        for (int x = 0; x < count; ++x)
            out[x] = overPixel(from[x], out[x], k);
    }

    // Rows [top, bottom) of upsampleInto, whose checks they follow: `area` is what the image
    // stands for, `region` the part of it written.
    void stretchRows(const LowResImage& image, const IntRect& area, const PixelView& dest, const IntRect& region, UpsampleMode mode,
        const DeviceClip* clip, std::uint32_t alpha255, int top, int bottom)
    {
        int factor = image.factor;
        std::vector<std::uint32_t> mixed(static_cast<std::size_t>(image.width));
        std::vector<std::uint32_t> expanded(static_cast<std::size_t>(region.width));
        for (int y = top; y < bottom; ++y) {
            // The row's place between the samples' centres, in 128ths.
            double v = (y + 0.5 - image.originY) / factor - 0.5;
            int i = static_cast<int>(std::floor(v));
            int weight = static_cast<int>(std::lround((v - i) * 128));
            mixRows(image.row(std::clamp(i, 0, image.height - 1)), image.row(std::clamp(i + 1, 0, image.height - 1)), image.width, weight,
                mixed.data());
            std::uint32_t* out = dest.row(y);
            auto stretch = [&](int x0, int x1, std::uint32_t* into, int mix = -1) {
                stretchRow(mixed.data(), image.width, factor, x0 - area.x, x1 - area.x, into, mix);
            };

            if (mode == UpsampleMode::Replace) {
                stretch(region.x, region.maxX(), out + region.x);
                continue;
            }
            DeviceClip::RowSpans spans = spansOf(clip, y, region);
            if (spans.end <= spans.start)
                continue;

            // The edges, pixel by pixel with their own coverage.
            auto compositeEdge = [&](int x0, int x1) {
                if (x1 <= x0)
                    return;
                stretch(x0, x1, expanded.data());
                overEdge(expanded.data(), out, x0, x1, y, clip, alpha255);
            };
            compositeEdge(spans.start, spans.fullStart);
            // The middle, at one coverage: an opaque blur is written or mixed straight into the row.
            std::uint32_t middle = divide255(spans.middle * alpha255);
            int width = spans.fullEnd - spans.fullStart;
            if (middle > 0 && width > 0) {
                if (image.opaque && middle == 255) {
                    stretch(spans.fullStart, spans.fullEnd, out + spans.fullStart);
                } else if (image.opaque) {
                    stretch(spans.fullStart, spans.fullEnd, out + spans.fullStart, mixWeight(middle));
                } else {
                    stretch(spans.fullStart, spans.fullEnd, expanded.data());
                    overSpan(expanded.data(), out + spans.fullStart, width, middle);
                }
            }
            compositeEdge(spans.fullEnd, spans.end);
        }
    }

}

void upsampleInto(const LowResImage& image, const PixelView& dest, IntRect region, UpsampleMode mode, const DeviceClip* clip, double alpha,
    RowBands* bands)
{
    if (image.isEmpty() || !dest.data)
        return;
    IntRect area { image.originX, image.originY, image.width * image.factor, image.height * image.factor };
    region = region.intersection(area).intersection(dest.bounds());
    if (mode == UpsampleMode::Over && clip)
        region = region.intersection(clip->bounds());
    if (region.isEmpty())
        return;
    std::uint32_t alpha255 = alphaIn255ths(alpha);
    if (mode == UpsampleMode::Over && alpha255 == 0)
        return;

    // Each output row comes from two rows of the small image alone: bands of rows may be shared.
    auto band = [&](int top, int bottom) { stretchRows(image, area, dest, region, mode, clip, alpha255, top, bottom); };
    if (bands)
        bands->run(region.y, region.maxY(), static_cast<std::size_t>(region.width), band);
    else
        band(region.y, region.maxY());
}

void compositeStretched(const PixelView& stretched, const IntRect& stretchedRect, bool opaque, const PixelView& dest, IntRect region,
    const DeviceClip* clip, double alpha)
{
    if (!stretched.data || !dest.data)
        return;
    // The same pixels as upsampleInto's Over mode, chosen and weighted the same way.
    region = region.intersection(stretchedRect).intersection(dest.bounds());
    if (clip)
        region = region.intersection(clip->bounds());
    if (region.isEmpty())
        return;
    std::uint32_t alpha255 = alphaIn255ths(alpha);
    if (alpha255 == 0)
        return;
    for (int y = region.y; y < region.maxY(); ++y) {
        const std::uint32_t* row = stretched.row(y - stretchedRect.y);
        // The kept pixel for device column x.
        auto from = [&](int x) { return row + (x - stretchedRect.x); };
        std::uint32_t* out = dest.row(y);
        DeviceClip::RowSpans spans = spansOf(clip, y, region);
        if (spans.end <= spans.start)
            continue;
        overEdge(from(spans.start), out, spans.start, spans.fullStart, y, clip, alpha255);
        std::uint32_t middle = divide255(spans.middle * alpha255);
        int x0 = spans.fullStart, x1 = spans.fullEnd;
        if (middle > 0 && x1 > x0) {
            if (opaque && middle == 255)
                std::memcpy(out + x0, from(x0), static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
            else if (opaque)
                mixRow(from(x0), out + x0, x1 - x0, mixWeight(middle));
            else
                overSpan(from(x0), out + x0, x1 - x0, middle);
        }
        overEdge(from(spans.fullEnd), out, spans.fullEnd, spans.end, y, clip, alpha255);
    }
}

}
