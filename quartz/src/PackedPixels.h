#pragma once

// The compressed form of an image's pixels, for the large images a process keeps but rarely
// draws (see CGImage). The rows are compressed with LZ4 in slices of a few dozen rows. A slice
// that LZ4 cannot shrink by a quarter (a photograph's rows) is compressed again from the three
// low bytes of each pixel alone, when every pixel of the slice has the same top byte (the alpha
// of a picture of an opaque screen, the padding byte of an opaque image), which is kept beside
// it once: such a slice then takes a quarter less. Unpacking gives back every byte of every row
// as it was, padding included.
//
//     std::unique_ptr<PackedPixels> packed = PackedPixels::pack(data, width, height, stride);
//     ...
//     packed->unpack(otherData, width, height, stride);
//
// The compressed bytes are written into one area kept for the purpose, whose first pages stay
// in memory from one packing to the next, and then copied out into a block of their exact
// size: a packing writes into pages the process has. (Compressed straight into a fresh mapping
// of its own, a photograph faulted in some 550 pages one at a time, half a millisecond of a
// swipe's begin.) A block of a megabyte or more (a photograph's) is copied into a mapping of its
// own all the same, on the clock's idle time where packing runs: kept for as long as its
// picture, in the heap it would stand between the frames' large surfaces and keep the holes
// they leave from being given back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quartz {

class PackedPixels {
public:
    // The pixels compressed: `height` rows of `width` 32-bit pixels, `bytesPerRow` apart. Null
    // when they cannot be (an empty or negative size, rows shorter than their pixels, or no
    // memory).
    static std::unique_ptr<PackedPixels> pack(const std::uint8_t* pixels, int width, int height, int bytesPerRow);

    PackedPixels(const PackedPixels&) = delete;
    PackedPixels& operator=(const PackedPixels&) = delete;

    // Writes the pixels back into rows of the size they were packed from; the bytes between the
    // end of a row's pixels and the next row are left alone. False when the sizes differ or the
    // compressed bytes do not decode to exactly what was packed (the rows are then partly
    // written).
    bool unpack(std::uint8_t* pixels, int width, int height, int bytesPerRow) const;

    // The memory the packed form takes: its compressed bytes and its table of slices.
    std::size_t residentBytes() const;
    // How many slices the rows were cut into, and how many of them keep three bytes a pixel.
    std::size_t sliceCount() const { return m_slices.size(); }
    std::size_t threeByteSliceCount() const;

private:
    PackedPixels() = default;

    struct Slice {
        // Where the slice's compressed bytes end, from the start of the mapping.
        std::size_t end;
        // 4, or 3 with the one top byte of all its pixels.
        std::uint8_t keptBytesPerPixel;
        std::uint8_t topByte;
    };

    // Gives the compressed bytes back: to the heap, or to the system when they have a mapping
    // of their own (`mapped` bytes of it).
    struct BytesRelease {
        std::size_t mapped;
        void operator()(char*) const;
    };

    // The compressed slices, one after another.
    std::unique_ptr<char[], BytesRelease> m_bytes;
    std::size_t m_size { 0 };
    std::vector<Slice> m_slices;
    int m_width { 0 };
    int m_height { 0 };
    int m_rowsPerSlice { 0 };
};

}
