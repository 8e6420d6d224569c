#include "PackedPixels.h"

#include <lz4.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quartz {

namespace {

    // About this much uncompressed data a slice: small enough that a slice gathered for
    // compression, or just decompressed, is still in the processor's cache when the next pass
    // over it runs; large enough that what LZ4 loses by starting afresh at each slice is a few
    // bytes.
    constexpr std::size_t sliceTargetBytes = 192 * 1024;

    std::size_t roundToPages(std::size_t bytes)
    {
        static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return (bytes + page - 1) / page * page;
    }

    std::uint32_t wordAt(const std::uint8_t* bytes)
    {
        std::uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    // Whether every pixel's top byte is that of the first pixel.
    bool sameTopByte(const std::uint8_t* pixels, int width, int height, std::size_t bytesPerRow)
    {
        std::uint32_t top = wordAt(pixels) & 0xff000000u;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * bytesPerRow;
            std::uint32_t differs = 0;
            for (int x = 0; x < width; ++x)
                differs |= (wordAt(row + static_cast<std::size_t>(x) * 4) & 0xff000000u) ^ top;
            if (differs)
                return false;
        }
        return true;
    }

    // Copies rows into the form they are compressed in: each pixel's four bytes as they are, or
    // its three low bytes.
    void gather(const std::uint8_t* rows, int width, int count, std::size_t bytesPerRow, int kept, std::uint8_t* out)
    {
        std::size_t rowPixelBytes = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < count; ++y) {
            const std::uint8_t* row = rows + static_cast<std::size_t>(y) * bytesPerRow;
            if (kept == 4) {
                std::memcpy(out, row, rowPixelBytes);
                out += rowPixelBytes;
                continue;
            }
            for (int x = 0; x < width; ++x, out += 3) {
                std::uint32_t word = wordAt(row + static_cast<std::size_t>(x) * 4);
                out[0] = static_cast<std::uint8_t>(word);
                out[1] = static_cast<std::uint8_t>(word >> 8);
                out[2] = static_cast<std::uint8_t>(word >> 16);
            }
        }
    }

    // The inverse of gather.
    void scatter(const std::uint8_t* in, int width, int count, std::size_t bytesPerRow, int kept, std::uint8_t top, std::uint8_t* rows)
    {
        std::size_t rowPixelBytes = static_cast<std::size_t>(width) * 4;
        std::uint32_t topBits = static_cast<std::uint32_t>(top) << 24;
        for (int y = 0; y < count; ++y) {
            std::uint8_t* row = rows + static_cast<std::size_t>(y) * bytesPerRow;
            if (kept == 4) {
                std::memcpy(row, in, rowPixelBytes);
                in += rowPixelBytes;
                continue;
            }
            for (int x = 0; x < width; ++x, in += 3) {
                std::uint32_t word = topBits | static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8
                    | static_cast<std::uint32_t>(in[2]) << 16;
                std::memcpy(row + static_cast<std::size_t>(x) * 4, &word, sizeof word);
            }
        }
    }

}

std::unique_ptr<PackedPixels> PackedPixels::pack(const std::uint8_t* pixels, int width, int height, int bytesPerRow)
{
    if (!pixels || width <= 0 || height <= 0 || bytesPerRow < 0
        || static_cast<std::size_t>(bytesPerRow) < static_cast<std::size_t>(width) * 4)
        return nullptr;
    std::size_t stride = static_cast<std::size_t>(bytesPerRow);
    std::unique_ptr<PackedPixels> packed(new PackedPixels);
    packed->m_width = width;
    packed->m_height = height;
    packed->m_topByte = static_cast<std::uint8_t>(wordAt(pixels) >> 24);
    packed->m_keptBytesPerPixel = sameTopByte(pixels, width, height, stride) ? 3 : 4;
    int kept = packed->m_keptBytesPerPixel;
    std::size_t keptRowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(kept);
    packed->m_rowsPerSlice
        = static_cast<int>(std::clamp<std::size_t>(sliceTargetBytes / keptRowBytes, 1, static_cast<std::size_t>(height)));
    int rowsPerSlice = packed->m_rowsPerSlice;
    std::size_t slices
        = (static_cast<std::size_t>(height) + static_cast<std::size_t>(rowsPerSlice) - 1) / static_cast<std::size_t>(rowsPerSlice);
    std::size_t fullSliceBytes = keptRowBytes * static_cast<std::size_t>(rowsPerSlice);

    // Room for the worst case; pages never written to are never made resident, and those past
    // the end of what was written are given back below.
    std::size_t bound = slices * static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(fullSliceBytes)));
    void* mapping = mmap(nullptr, roundToPages(bound), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    packed->m_bytes = static_cast<char*>(mapping);
    packed->m_mappedBytes = roundToPages(bound);
    packed->m_sliceEnds.reserve(slices);

    // Rows that are already in the form they are compressed in are compressed where they lie.
    bool inPlace = kept == 4 && stride == keptRowBytes;
    std::vector<std::uint8_t> scratch(inPlace ? 0 : fullSliceBytes);
    std::size_t written = 0;
    for (int first = 0; first < height; first += rowsPerSlice) {
        int count = std::min(rowsPerSlice, height - first);
        const std::uint8_t* rows = pixels + static_cast<std::size_t>(first) * stride;
        const std::uint8_t* source = rows;
        if (!inPlace) {
            gather(rows, width, count, stride, kept, scratch.data());
            source = scratch.data();
        }
        int sourceBytes = static_cast<int>(keptRowBytes * static_cast<std::size_t>(count));
        int capacity = static_cast<int>(std::min<std::size_t>(bound - written, static_cast<std::size_t>(LZ4_compressBound(sourceBytes))));
        int size = LZ4_compress_default(reinterpret_cast<const char*>(source), packed->m_bytes + written, sourceBytes, capacity);
        if (size <= 0)
            return nullptr;
        written += static_cast<std::size_t>(size);
        packed->m_sliceEnds.push_back(written);
    }
    std::size_t keptPages = roundToPages(written);
    if (keptPages < packed->m_mappedBytes) {
        munmap(packed->m_bytes + keptPages, packed->m_mappedBytes - keptPages);
        packed->m_mappedBytes = keptPages;
    }
    return packed;
}

PackedPixels::~PackedPixels()
{
    if (m_bytes)
        munmap(m_bytes, m_mappedBytes);
}

bool PackedPixels::unpack(std::uint8_t* pixels, int width, int height, int bytesPerRow) const
{
    if (!pixels || width != m_width || height != m_height || bytesPerRow < 0
        || static_cast<std::size_t>(bytesPerRow) < static_cast<std::size_t>(width) * 4)
        return false;
    std::size_t stride = static_cast<std::size_t>(bytesPerRow);
    int kept = m_keptBytesPerPixel;
    std::size_t keptRowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(kept);
    bool inPlace = kept == 4 && stride == keptRowBytes;
    std::vector<std::uint8_t> scratch(inPlace ? 0 : keptRowBytes * static_cast<std::size_t>(m_rowsPerSlice));
    std::size_t start = 0;
    std::size_t slice = 0;
    for (int first = 0; first < height; first += m_rowsPerSlice, ++slice) {
        if (slice >= m_sliceEnds.size())
            return false;
        int count = std::min(m_rowsPerSlice, height - first);
        std::uint8_t* rows = pixels + static_cast<std::size_t>(first) * stride;
        int expected = static_cast<int>(keptRowBytes * static_cast<std::size_t>(count));
        char* target = reinterpret_cast<char*>(inPlace ? rows : scratch.data());
        int read = LZ4_decompress_safe(m_bytes + start, target, static_cast<int>(m_sliceEnds[slice] - start), expected);
        if (read != expected)
            return false;
        if (!inPlace)
            scatter(scratch.data(), width, count, stride, kept, m_topByte, rows);
        start = m_sliceEnds[slice];
    }
    return true;
}

std::size_t PackedPixels::residentBytes() const { return m_mappedBytes + m_sliceEnds.capacity() * sizeof(std::size_t); }

}
