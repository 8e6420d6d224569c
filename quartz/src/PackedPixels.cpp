#include "PackedPixels.h"

#include "PictureBuffers.h"

#include <lz4.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace quartz {

namespace {

    // About this much of a picture a slice: small enough that a slice just read for
    // compression, or just decompressed, is still in the processor's cache when the next pass
    // over it runs; large enough that what LZ4 loses by starting afresh at each slice is a few
    // bytes.
    constexpr std::size_t sliceTargetBytes = 192 * 1024;

    std::size_t roundToPages(std::size_t bytes)
    {
        static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return (bytes + page - 1) / page * page;
    }

    // The area pictures are compressed into, before their bytes are copied out at their exact
    // size. It is reserved at the largest size a picture could need, and only the pages written
    // are ever in memory; those past the first few MiB are given back after each packing, so
    // that one picture LZ4 could not shrink leaves no more behind than an ordinary one.
    constexpr std::size_t warmAreaBytes = 4 * 1024 * 1024;

    struct CompressionArea {
        char* bytes { nullptr };
        std::size_t size { 0 };
    };

    // Kept for the life of the process.
    CompressionArea& compressionArea()
    {
        static CompressionArea area;
        return area;
    }

    // At least `bytes` of the area, or null when there is no memory for it.
    char* reserveCompressionArea(std::size_t bytes)
    {
        CompressionArea& area = compressionArea();
        if (area.size >= bytes)
            return area.bytes;
        if (area.bytes)
            munmap(area.bytes, area.size);
        area = {};
        std::size_t size = roundToPages(bytes);
        void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED)
            return nullptr;
        area = { static_cast<char*>(mapping), size };
        return area.bytes;
    }

    void releaseColdArea(std::size_t written)
    {
        CompressionArea& area = compressionArea();
        if (written > warmAreaBytes)
            madvise(area.bytes + warmAreaBytes, std::min(roundToPages(written), area.size) - warmAreaBytes, MADV_DONTNEED);
    }

    std::uint32_t wordAt(const std::uint8_t* bytes)
    {
        std::uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    void storeWord(std::uint8_t* bytes, std::uint32_t word) { std::memcpy(bytes, &word, sizeof word); }

    // Rows as they are, one after another without what lies between them.
    void gatherRows(const std::uint8_t* rows, int width, int count, std::size_t bytesPerRow, std::uint8_t* out)
    {
        std::size_t rowPixelBytes = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < count; ++y, out += rowPixelBytes)
            std::memcpy(out, rows + static_cast<std::size_t>(y) * bytesPerRow, rowPixelBytes);
    }

    void scatterRows(const std::uint8_t* in, int width, int count, std::size_t bytesPerRow, std::uint8_t* rows)
    {
        std::size_t rowPixelBytes = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < count; ++y, in += rowPixelBytes)
            std::memcpy(rows + static_cast<std::size_t>(y) * bytesPerRow, in, rowPixelBytes);
    }

    // The three low bytes of each pixel, four pixels at a time into three words; false as soon
    // as a row holds a pixel whose top byte is not `top` (what was copied is then of no use).
    // The order of the bytes within a word needs only to agree with scatterThreeBytes's, as a
    // packed form is unpacked by the process that packed it.
    bool gatherThreeBytes(const std::uint8_t* rows, int width, int count, std::size_t bytesPerRow, std::uint8_t top, std::uint8_t* out)
    {
        std::uint32_t topBits = static_cast<std::uint32_t>(top) << 24;
        for (int y = 0; y < count; ++y) {
            const std::uint8_t* row = rows + static_cast<std::size_t>(y) * bytesPerRow;
            std::uint32_t differs = 0;
            int x = 0;
            for (; x + 4 <= width; x += 4, out += 12) {
                const std::uint8_t* in = row + static_cast<std::size_t>(x) * 4;
                std::uint32_t p0 = wordAt(in), p1 = wordAt(in + 4), p2 = wordAt(in + 8), p3 = wordAt(in + 12);
                differs |= ((p0 ^ topBits) | (p1 ^ topBits) | (p2 ^ topBits) | (p3 ^ topBits)) & 0xff000000u;
                storeWord(out, (p0 & 0xffffffu) | p1 << 24);
                storeWord(out + 4, (p1 >> 8 & 0xffffu) | p2 << 16);
                storeWord(out + 8, (p2 >> 16 & 0xffu) | p3 << 8);
            }
            for (; x < width; ++x, out += 3) {
                std::uint32_t word = wordAt(row + static_cast<std::size_t>(x) * 4);
                differs |= (word ^ topBits) & 0xff000000u;
                out[0] = static_cast<std::uint8_t>(word);
                out[1] = static_cast<std::uint8_t>(word >> 8);
                out[2] = static_cast<std::uint8_t>(word >> 16);
            }
            if (differs)
                return false;
        }
        return true;
    }

    void scatterThreeBytes(const std::uint8_t* in, int width, int count, std::size_t bytesPerRow, std::uint8_t top, std::uint8_t* rows)
    {
        std::uint32_t topBits = static_cast<std::uint32_t>(top) << 24;
        for (int y = 0; y < count; ++y) {
            std::uint8_t* row = rows + static_cast<std::size_t>(y) * bytesPerRow;
            int x = 0;
            for (; x + 4 <= width; x += 4, in += 12) {
                std::uint8_t* pixels = row + static_cast<std::size_t>(x) * 4;
                std::uint32_t a = wordAt(in), b = wordAt(in + 4), c = wordAt(in + 8);
                storeWord(pixels, topBits | (a & 0xffffffu));
                storeWord(pixels + 4, topBits | a >> 24 | (b & 0xffffu) << 8);
                storeWord(pixels + 8, topBits | b >> 16 | (c & 0xffu) << 16);
                storeWord(pixels + 12, topBits | c >> 8);
            }
            for (; x < width; ++x, in += 3) {
                std::uint32_t word = topBits | static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8
                    | static_cast<std::uint32_t>(in[2]) << 16;
                storeWord(row + static_cast<std::size_t>(x) * 4, word);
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
    std::size_t rowPixelBytes = static_cast<std::size_t>(width) * 4;
    std::unique_ptr<PackedPixels> packed(new PackedPixels);
    packed->m_width = width;
    packed->m_height = height;
    int rowsPerSlice = static_cast<int>(std::clamp<std::size_t>(sliceTargetBytes / rowPixelBytes, 1, static_cast<std::size_t>(height)));
    packed->m_rowsPerSlice = rowsPerSlice;
    std::size_t slices
        = (static_cast<std::size_t>(height) + static_cast<std::size_t>(rowsPerSlice) - 1) / static_cast<std::size_t>(rowsPerSlice);
    std::size_t fullSliceBytes = rowPixelBytes * static_cast<std::size_t>(rowsPerSlice);

    std::size_t bound = slices * static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(fullSliceBytes)));
    char* area = reserveCompressionArea(bound);
    if (!area)
        return nullptr;
    packed->m_slices.reserve(slices);

    // Rows without padding between them are compressed where they lie.
    bool inPlace = stride == rowPixelBytes;
    std::vector<std::uint8_t> rowsScratch(inPlace ? 0 : fullSliceBytes);
    // Made the first time a slice needs it: a flat screen never does.
    std::vector<std::uint8_t> threeByteScratch;
    std::size_t written = 0;
    for (int first = 0; first < height; first += rowsPerSlice) {
        int count = std::min(rowsPerSlice, height - first);
        const std::uint8_t* rows = pixels + static_cast<std::size_t>(first) * stride;
        const std::uint8_t* source = rows;
        if (!inPlace) {
            gatherRows(rows, width, count, stride, rowsScratch.data());
            source = rowsScratch.data();
        }
        int sourceBytes = static_cast<int>(rowPixelBytes * static_cast<std::size_t>(count));
        int capacity = LZ4_compressBound(sourceBytes);
        char* out = area + written;
        int size = LZ4_compress_default(reinterpret_cast<const char*>(source), out, sourceBytes, capacity);
        if (size <= 0)
            return nullptr;
        Slice slice { 0, 4, 0 };
        // Rows LZ4 could not take a quarter off, a photograph's, lose their one top byte instead;
        // the slice has just been read, so the second pass over it finds it in the cache.
        std::uint8_t top = static_cast<std::uint8_t>(wordAt(rows) >> 24);
        bool incompressible = size > sourceBytes - sourceBytes / 4;
        if (incompressible && threeByteScratch.empty())
            threeByteScratch.resize(fullSliceBytes / 4 * 3);
        if (incompressible && gatherThreeBytes(rows, width, count, stride, top, threeByteScratch.data())) {
            int threeByteSize
                = LZ4_compress_default(reinterpret_cast<const char*>(threeByteScratch.data()), out, sourceBytes / 4 * 3, capacity);
            if (threeByteSize <= 0)
                return nullptr;
            size = threeByteSize;
            slice = { 0, 3, top };
        }
        written += static_cast<std::size_t>(size);
        slice.end = written;
        packed->m_slices.push_back(slice);
    }
    if (written >= largePictureBytes) {
        std::size_t mapped = roundToPages(written);
        void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return nullptr;
        packed->m_bytes = std::unique_ptr<char[], BytesRelease>(static_cast<char*>(mapping), BytesRelease { mapped });
    } else {
        packed->m_bytes.reset(new (std::nothrow) char[written]);
        if (!packed->m_bytes)
            return nullptr;
    }
    std::memcpy(packed->m_bytes.get(), area, written);
    packed->m_size = written;
    releaseColdArea(written);
    return packed;
}

bool PackedPixels::unpack(std::uint8_t* pixels, int width, int height, int bytesPerRow) const
{
    if (!pixels || width != m_width || height != m_height || bytesPerRow < 0
        || static_cast<std::size_t>(bytesPerRow) < static_cast<std::size_t>(width) * 4)
        return false;
    std::size_t stride = static_cast<std::size_t>(bytesPerRow);
    std::size_t rowPixelBytes = static_cast<std::size_t>(width) * 4;
    bool inPlace = stride == rowPixelBytes;
    std::vector<std::uint8_t> scratch;
    std::size_t start = 0;
    std::size_t index = 0;
    for (int first = 0; first < height; first += m_rowsPerSlice, ++index) {
        if (index >= m_slices.size())
            return false;
        const Slice& slice = m_slices[index];
        int count = std::min(m_rowsPerSlice, height - first);
        std::uint8_t* rows = pixels + static_cast<std::size_t>(first) * stride;
        std::size_t fourByteBytes = rowPixelBytes * static_cast<std::size_t>(count);
        int expected = static_cast<int>(slice.keptBytesPerPixel == 3 ? fourByteBytes / 4 * 3 : fourByteBytes);
        bool direct = inPlace && slice.keptBytesPerPixel == 4;
        if (!direct && scratch.size() < static_cast<std::size_t>(expected))
            scratch.resize(rowPixelBytes * static_cast<std::size_t>(m_rowsPerSlice));
        char* target = reinterpret_cast<char*>(direct ? rows : scratch.data());
        int read = LZ4_decompress_safe(m_bytes.get() + start, target, static_cast<int>(slice.end - start), expected);
        if (read != expected)
            return false;
        if (slice.keptBytesPerPixel == 3)
            scatterThreeBytes(scratch.data(), width, count, stride, slice.topByte, rows);
        else if (!direct)
            scatterRows(scratch.data(), width, count, stride, rows);
        start = slice.end;
    }
    return index == m_slices.size();
}

void PackedPixels::BytesRelease::operator()(char* bytes) const
{
    if (mapped)
        munmap(bytes, mapped);
    else
        delete[] bytes;
}

std::size_t PackedPixels::residentBytes() const { return m_size + m_slices.capacity() * sizeof(Slice); }

std::size_t PackedPixels::threeByteSliceCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_slices.begin(), m_slices.end(), [](const Slice& slice) { return slice.keptBytesPerPixel == 3; }));
}

}
