#include <runtime/Fnv1a.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The published FNV-1a test vectors, in both widths: the colours and the drawings' signatures
// made from these hashes must not change from one build to the next.
TEST(Fnv1a, MatchesThePublishedVectorsInBothWidths)
{
    struct Case {
        std::string text;
        std::uint32_t hash32;
        std::uint64_t hash64;
    };
    const Case cases[] = {
        { "", 0x811c9dc5u, 0xcbf29ce484222325ULL },
        { "a", 0xe40c292cu, 0xaf63dc4c8601ec8cULL },
        { "foobar", 0xbf9cf968u, 0x85944171f73967e8ULL },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rt::fnv1a<std::uint32_t>(c.text.data(), c.text.size()), c.hash32);
        EXPECT_EQ(rt::fnv1a<std::uint64_t>(c.text.data(), c.text.size()), c.hash64);
    }
}

// A signature is made a value at a time: going on from a hash is hashing the bytes together.
TEST(Fnv1a, GoesOnFromAnEarlierHash)
{
    std::uint64_t foo = rt::fnv1a<std::uint64_t>("foo", 3);
    EXPECT_EQ(rt::fnv1a("bar", 3, foo), 0x85944171f73967e8ULL);
}

}
