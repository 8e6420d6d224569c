#pragma once

// FNV-1a, the hash every layer uses where a value must be the same in every run and on every
// machine (a colour chosen from a name, a drawing's signature): bytes folded in one at a time,
// exclusive-or then multiply. Not for anything an adversary chooses.
//
//     void hashes(const char* name, std::size_t size, double width, double height)
//     {
//         std::uint32_t colourSeed = rt::fnv1a<std::uint32_t>(name, size);
//         std::uint64_t signature = rt::fnv1a<std::uint64_t>(&width, sizeof width);
//         signature = rt::fnv1a(&height, sizeof height, signature); // goes on from a hash
//     }

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace rt {

template<typename Hash> struct Fnv1aConstants;
template<> struct Fnv1aConstants<std::uint32_t> {
    static constexpr std::uint32_t offsetBasis = 2166136261u;
    static constexpr std::uint32_t prime = 16777619u;
};
template<> struct Fnv1aConstants<std::uint64_t> {
    static constexpr std::uint64_t offsetBasis = 14695981039346656037ULL;
    static constexpr std::uint64_t prime = 1099511628211ULL;
};

template<typename Hash> constexpr Hash fnv1aOffsetBasis = Fnv1aConstants<Hash>::offsetBasis;

// The hash of the bytes, going on from `hash` (the offset basis for a fresh one).
template<typename Hash> inline Hash fnv1a(const void* data, std::size_t size, Hash hash = fnv1aOffsetBasis<Hash>)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= Fnv1aConstants<Hash>::prime;
    }
    return hash;
}

}
