#include "Blur.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace quartz::render {

namespace {

    // Box widths are kept below this; a wider box would only mean a blur far larger than any
    // image the renderer makes.
    constexpr int maximumBoxWidth = 4095;

    std::uint32_t clampChannel(double value, double maximum)
    {
        if (!(value > 0))
            return 0;
        if (value > maximum)
            value = maximum;
        return static_cast<std::uint32_t>(value + 0.5);
    }

    std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

    // A box pass down the columns of a planar image of `rows` rows of `width` floats, from
    // `in` to `out`: each value becomes the mean of the `boxWidth` values centred on it in its
    // column, the edge rows repeated past the edges. Whole rows are added and taken away at
    // a time, which the compiler turns into vector arithmetic.
    void boxColumns(const float* in, float* out, int rows, std::size_t width, int boxWidth, std::vector<float>& sums)
    {
        int radius = boxWidth / 2;
        float scale = 1.0f / static_cast<float>(boxWidth);
        auto row = [&](int y) { return in + static_cast<std::size_t>(std::clamp(y, 0, rows - 1)) * width; };
        sums.assign(width, 0.0f);
        for (int y = -radius; y <= radius; ++y) {
            const float* r = row(y);
            for (std::size_t i = 0; i < width; ++i)
                sums[i] += r[i];
        }
        for (int y = 0; y < rows; ++y) {
            float* o = out + static_cast<std::size_t>(y) * width;
            const float* entering = row(y + radius + 1);
            const float* leaving = row(y - radius);
            for (std::size_t i = 0; i < width; ++i) {
                o[i] = sums[i] * scale;
                sums[i] += entering[i] - leaving[i];
            }
        }
    }

    // Swaps rows and columns of an image of pixels of four floats each.
    void transpose(const float* in, float* out, int width, int height)
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                std::memcpy(out + (static_cast<std::size_t>(x) * height + y) * 4, in + (static_cast<std::size_t>(y) * width + x) * 4, 16);
        }
    }

    // Large blocks read every second or fourth row only: they come before a blur of several of
    // their own widths, which hides the difference, and reading is most of the cost.
    int rowStepOf(int factor) { return factor >= 16 ? 4 : factor >= 8 ? 2 : 1; }

    // The block rows [top, bottom) of the reduced image of the region. Each block row first sums
    // its source rows into one row of byte sums, byte by byte (a loop the compiler turns into
    // vector adds; 16 bits hold the sum of 257 rows), then sums the columns of each block channel
    // by channel. Whether every block came out opaque.
    bool averageBlockRows(const PixelView& source, const IntRect& region, LowResImage& result, int top, int bottom)
    {
        constexpr int alphaByte = std::endian::native == std::endian::little ? 3 : 0;
        int factor = result.factor;
        int rowStep = rowStepOf(factor);
        std::size_t rowBytes = static_cast<std::size_t>(region.width) * 4;
        std::vector<std::uint16_t> sums(rowBytes);
        bool allOpaque = true;
        for (int by = top; by < bottom; ++by) {
            std::fill(sums.begin(), sums.end(), 0);
            int firstRow = region.y + by * factor;
            int lastRow = std::min(firstRow + factor, region.maxY());
            int rows = 0;
            for (int y = std::min(firstRow + rowStep / 2, lastRow - 1); y < lastRow; y += rowStep, ++rows) {
                const unsigned char* in = reinterpret_cast<const unsigned char*>(source.row(y) + region.x);
                std::uint16_t* sum = sums.data();
                for (std::size_t i = 0; i < rowBytes; ++i)
                    sum[i] = static_cast<std::uint16_t>(sum[i] + in[i]);
            }
            std::uint32_t* out = result.row(by);
            for (int bx = 0; bx < result.width; ++bx) {
                int firstColumn = bx * factor;
                int columns = std::min(factor, region.width - firstColumn);
                std::uint32_t total[4] {};
                const std::uint16_t* block = sums.data() + static_cast<std::size_t>(firstColumn) * 4;
                for (int x = 0; x < columns; ++x) {
                    for (int c = 0; c < 4; ++c)
                        total[c] += block[4 * x + c];
                }
                std::uint32_t count = static_cast<std::uint32_t>(rows * columns);
                unsigned char averaged[4];
                for (int c = 0; c < 4; ++c)
                    averaged[c] = static_cast<unsigned char>((total[c] + count / 2) / count);
                if (source.opaque)
                    averaged[alphaByte] = 0xff;
                allOpaque = allOpaque && averaged[alphaByte] == 0xff;
                std::memcpy(out + bx, averaged, 4);
            }
        }
        return allOpaque;
    }

}

int blurDownsampleFactor(double sigma)
{
    int factor = 4;
    while (factor < 16 && sigma / (factor * 2) >= 2.5)
        factor *= 2;
    return factor;
}

double lowResolutionSigma(double sigma, int factor)
{
    if (!(sigma > 0) || factor < 1)
        return 0;
    double f2 = static_cast<double>(factor) * factor;
    // Averaging blocks of f pixels adds the variance of a uniform choice among f positions,
    // (f^2 - 1) / 12; interpolating linearly between samples f apart adds a tent's, f^2 / 6.
    double remaining = sigma * sigma - (f2 - 1) / 12 - f2 / 6;
    return remaining > 0 ? std::sqrt(remaining / f2) : 0;
}

LowResImage downsample(const PixelView& source, IntRect region, int factor, RowBands* bands)
{
    LowResImage result;
    region = region.intersection(source.bounds());
    if (region.isEmpty() || factor < 1 || factor > 256 || !source.data)
        return result;
    result.factor = factor;
    result.originX = region.x;
    result.originY = region.y;
    result.width = (region.width + factor - 1) / factor;
    result.height = (region.height + factor - 1) / factor;
    result.pixels.resize(static_cast<std::size_t>(result.width) * result.height);

    // Each block row reads its own source rows alone: bands of them may be shared.
    std::atomic<bool> allOpaque { true };
    auto band = [&](int top, int bottom) {
        if (!averageBlockRows(source, region, result, top, bottom))
            allOpaque.store(false, std::memory_order_relaxed);
    };
    std::size_t readPerBlockRow = static_cast<std::size_t>(region.width) * static_cast<std::size_t>(factor / rowStepOf(factor));
    if (bands)
        bands->run(0, result.height, readPerBlockRow, band);
    else
        band(0, result.height);
    result.opaque = allOpaque.load(std::memory_order_relaxed);
    return result;
}

std::vector<int> boxWidthsForGaussian(double sigma, int passes)
{
    std::vector<int> widths;
    if (passes < 1)
        return widths;
    if (!(sigma > 0)) {
        widths.assign(static_cast<std::size_t>(passes), 1);
        return widths;
    }
    // A box of width w has variance (w^2 - 1) / 12; n boxes of widths wl and wl + 2, m of them
    // the smaller, have their variances' sum. Choose wl, the largest odd width not above the
    // ideal, and m so that the sum comes closest to sigma^2 (the method of Kovesi's "Fast
    // almost-Gaussian filtering").
    double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::clamp(lower, 1, maximumBoxWidth - 2);
    double m = (12 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4);
    int smaller = std::clamp(static_cast<int>(std::lround(m)), 0, passes);
    for (int i = 0; i < passes; ++i)
        widths.push_back(i < smaller ? lower : lower + 2);
    return widths;
}

void boxBlur(LowResImage& image, double sigma)
{
    if (image.isEmpty() || !(sigma > 0))
        return;
    std::vector<int> widths = boxWidthsForGaussian(sigma, 3);
    // The passes run on floats, one per channel, so that rounding happens once at the end.
    // The buffers stay from one blur to the next (everything draws on the one main thread):
    // fresh ones of this size would come from the system every time, page by page.
    std::size_t count = image.pixels.size();
    static std::vector<float> a, b, sums;
    a.resize(count * 4);
    b.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p = image.pixels[i];
        for (int c = 0; c < 4; ++c)
            a[i * 4 + static_cast<std::size_t>(c)] = static_cast<float>((p >> (24 - 8 * c)) & 0xff);
    }
    // Down the columns, then across the rows as columns of the transposed image.
    int width = image.width, height = image.height;
    for (int pass = 0; pass < 2; ++pass) {
        for (int boxWidth : widths) {
            if (boxWidth <= 1)
                continue;
            boxColumns(a.data(), b.data(), height, static_cast<std::size_t>(width) * 4, boxWidth, sums);
            std::swap(a, b);
        }
        transpose(a.data(), b.data(), width, height);
        std::swap(a, b);
        std::swap(width, height);
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Premultiplied colours stay within their alpha, also after rounding.
        std::uint32_t alpha = clampChannel(a[i * 4], 255);
        std::uint32_t channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = clampChannel(a[i * 4 + static_cast<std::size_t>(c) + 1], alpha);
        image.pixels[i] = pack(alpha, channel[0], channel[1], channel[2]);
    }
}

void adjustSaturation(LowResImage& image, double saturation)
{
    if (saturation == 1 || !std::isfinite(saturation))
        return;
    for (std::uint32_t& pixel : image.pixels) {
        double a = pixel >> 24;
        double r = (pixel >> 16) & 0xff;
        double g = (pixel >> 8) & 0xff;
        double b = pixel & 0xff;
        // Rec. 709 luminance; on premultiplied values it is the premultiplied luminance.
        double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        auto adjusted = [&](double channel) { return clampChannel(luminance + (channel - luminance) * saturation, a); };
        pixel = pack(static_cast<std::uint32_t>(a), adjusted(r), adjusted(g), adjusted(b));
    }
}

void overlayColor(LowResImage& image, const CGColorComponents& color)
{
    double alpha = std::clamp(color.alpha, 0.0, 1.0);
    if (!(alpha > 0))
        return;
    double keep = 1 - alpha;
    double tint[3] = { std::clamp(color.red, 0.0, 1.0) * alpha * 255, std::clamp(color.green, 0.0, 1.0) * alpha * 255,
        std::clamp(color.blue, 0.0, 1.0) * alpha * 255 };
    bool allOpaque = true;
    for (std::uint32_t& pixel : image.pixels) {
        double a = alpha * 255 + (pixel >> 24) * keep;
        std::uint32_t outAlpha = clampChannel(a, 255);
        double outA = outAlpha;
        std::uint32_t r = clampChannel(tint[0] + ((pixel >> 16) & 0xff) * keep, outA);
        std::uint32_t g = clampChannel(tint[1] + ((pixel >> 8) & 0xff) * keep, outA);
        std::uint32_t b = clampChannel(tint[2] + (pixel & 0xff) * keep, outA);
        allOpaque = allOpaque && outAlpha == 0xff;
        pixel = pack(outAlpha, r, g, b);
    }
    image.opaque = allOpaque;
}

}
