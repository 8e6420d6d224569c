// The rows of a pixel loop shared with the compositor's threads: every row is run exactly once,
// however the loop is split and however many loops follow one another, and the loops that are
// shared (the blur's reduction and stretch) write the bytes they write on one thread.

#include "Render/Blur.h"
#include "Render/DeviceClip.h"
#include "Render/RowBands.h"
#include "Render/Upsample.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace quartz::render;

// How many times each row of [top, bottom) was run by one loop, and whether any band reached
// outside it.
struct RowCounts {
    int top, bottom;
    std::unique_ptr<std::atomic<int>[]> counts;
    std::atomic<bool> outside { false };

    RowCounts(int t, int b)
        : top(t)
        , bottom(b)
        , counts(new std::atomic<int>[static_cast<std::size_t>(b - t)])
    {
        for (int y = top; y < bottom; ++y)
            counts[static_cast<std::size_t>(y - top)] = 0;
    }

    void band(int from, int to)
    {
        if (from < top || to > bottom || to <= from)
            outside = true;
        for (int y = std::max(from, top); y < std::min(to, bottom); ++y)
            ++counts[static_cast<std::size_t>(y - top)];
    }

    int rowsNotRunOnce() const
    {
        int wrong = 0;
        for (int y = top; y < bottom; ++y)
            wrong += counts[static_cast<std::size_t>(y - top)] != 1;
        return wrong;
    }
};

TEST(RowBands, EveryRowRunsOnceHoweverTheLoopIsSplit)
{
    struct Case {
        const char* name;
        bool started;
        int top, bottom;
        std::size_t pixelsPerRow;
    };
    const Case cases[] = {
        { "not started", false, 0, 2532, 1170 },
        { "one row", true, 7, 8, 1 << 20 },
        { "too small to share", true, 0, 10, 100 },
        { "a full screen", true, 0, 2532, 1170 },
        { "fewer rows than bands", true, -3, 2, 1 << 20 },
        { "rows not divided evenly", true, 5, 5 + 4 * 16 + 3, 4096 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowBands bands;
        if (c.started)
            bands.start();
        RowCounts rows(c.top, c.bottom);
        bands.run(c.top, c.bottom, c.pixelsPerRow, [&](int from, int to) { rows.band(from, to); });
        EXPECT_EQ(rows.rowsNotRunOnce(), 0);
        EXPECT_FALSE(rows.outside);
    }
}

TEST(RowBands, LoopsTooSmallToShareRunOnTheCallersThread)
{
    RowBands bands;
    bands.start();
    std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    bands.run(0, 16, 64, [&](int, int) { elsewhere = elsewhere || std::this_thread::get_id() != caller; });
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(bands.helpers(), 0u) << "no thread is started for a loop that is not shared";
}

TEST(RowBands, TheHelpersTakeNoSignalSentToTheProcess)
{
    // The drawing thread may hold a signal back for a moment and must then be the one it waits
    // for; a helper that took it would run the handler while the holder thinks it is held.
    RowBands bands;
    bands.start();
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "a one-core machine starts no helper";
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> helperBands { 0 }, takingTerm { 0 }, blockingFaults { 0 };
    for (int loop = 0; loop < 50 && helperBands == 0; ++loop) {
        bands.run(0, 64, RowBands::minimumSharedPixels, [&](int, int) {
            if (std::this_thread::get_id() == caller) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                return;
            }
            sigset_t mask;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            ++helperBands;
            takingTerm += sigismember(&mask, SIGTERM) ? 0 : 1;
            blockingFaults += sigismember(&mask, SIGSEGV) ? 1 : 0;
        });
    }
    ASSERT_GT(helperBands, 0) << "no band ran on a helper";
    EXPECT_EQ(takingTerm, 0) << "a helper would take a SIGTERM sent to the process";
    EXPECT_EQ(blockingFaults, 0) << "a helper's own faults must still reach it";
}

TEST(RowBands, LoopAfterLoopNoBandIsRunForALoopThatIsOver)
{
    // Helpers woken late must take bands of the loop running then, never of one that returned.
    RowBands bands;
    bands.start();
    for (int loop = 0; loop < 300; ++loop) {
        int rows = 8 + loop % 37;
        RowCounts counts(loop, loop + rows);
        bands.run(loop, loop + rows, RowBands::minimumSharedPixels, [&](int from, int to) { counts.band(from, to); });
        ASSERT_EQ(counts.rowsNotRunOnce(), 0) << "loop " << loop;
        ASSERT_FALSE(counts.outside) << "loop " << loop;
    }
}

struct Buffer {
    int width, height;
    std::vector<std::uint32_t> pixels;
    bool opaque;

    Buffer(int w, int h, bool isOpaque)
        : width(w)
        , height(h)
        , pixels(static_cast<std::size_t>(w) * h)
        , opaque(isOpaque)
    {
    }
    PixelView view() { return { reinterpret_cast<unsigned char*>(pixels.data()), width * 4, width, height, opaque }; }
};

// Premultiplied pixels of random colours (alpha 255 where opaque).
void fillRandomly(Buffer& buffer, std::mt19937& random)
{
    for (std::uint32_t& pixel : buffer.pixels) {
        std::uint32_t a = buffer.opaque ? 255 : random() % 256;
        pixel = a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | (random() % (a + 1));
    }
}

TEST(RowBands, SharedBlurLoopsWriteTheBytesOfOneThread)
{
    std::mt19937 random(23);
    RowBands bands;
    bands.start();
    for (bool opaque : { true, false }) {
        Buffer source(700, 500, opaque);
        fillRandomly(source, random);
        for (int factor : { 4, 8, 16 }) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << (opaque ? ", opaque" : ", with alpha"));
            IntRect region { 13, 9, 661, 477 };
            LowResImage alone = downsample(source.view(), region, factor);
            LowResImage shared = downsample(source.view(), region, factor, &bands);
            ASSERT_EQ(shared.width, alone.width);
            ASSERT_EQ(shared.height, alone.height);
            EXPECT_EQ(shared.opaque, alone.opaque);
            EXPECT_TRUE(shared.pixels == alone.pixels) << "the reduced image differs";

            // Stretched back over what is there, through a rounded clip cut by the window, at an
            // alpha; and written as it is.
            DeviceClip clip(IntRect { 20, 15, 640, 460 });
            clip.intersect(DeviceRoundedRect { 30.5, 22.25, 630.5, 442.25, 57.5 });
            for (UpsampleMode mode : { UpsampleMode::Over, UpsampleMode::Replace }) {
                Buffer one(700, 500, opaque), many(700, 500, opaque);
                fillRandomly(one, random);
                many.pixels = one.pixels;
                upsampleInto(alone, one.view(), region, mode, &clip, 0.62);
                upsampleInto(alone, many.view(), region, mode, &clip, 0.62, &bands);
                EXPECT_TRUE(one.pixels == many.pixels) << "the stretch differs, mode " << static_cast<int>(mode);
            }
        }
    }
}

}
