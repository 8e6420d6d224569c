#include <support/PNGPixels.h>
#include <support/TemporaryFolder.h>

#include <FrameWriter.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FrameWriter : public testing::Test {
protected:
    support::TemporaryFolder m_root { "frame-writer" };
    const fs::path& m_folder { m_root.path() };
};

// Opaque frames are written as RGB rows taken straight from the pixels; others keep their
// alpha with the colours no longer premultiplied.
TEST_F(FrameWriter, WritesThePixelsOfOpaqueAndTranslucentImages)
{
    const std::uint32_t pixels[] = { 0xff102030, 0xffffffff, 0xff000000, 0xffff0000, 0x80400000, 0x00000000 };
    struct Case {
        const char* name;
        bool opaque;
        std::uint8_t expected[6][4];
    } cases[] = {
        { "opaque", true,
            { { 0x10, 0x20, 0x30, 255 }, { 255, 255, 255, 255 }, { 0, 0, 0, 255 }, { 255, 0, 0, 255 }, { 0x40, 0, 0, 255 },
                { 0, 0, 0, 255 } } },
        { "translucent", false,
            { { 0x10, 0x20, 0x30, 255 }, { 255, 255, 255, 255 }, { 0, 0, 0, 255 }, { 255, 0, 0, 255 }, { 0x80, 0, 0, 0x80 },
                { 0, 0, 0, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CGImage> image = CGImage::createWithPixels(3, 2, 1, c.opaque, pixels);
        ASSERT_TRUE(image);
        fs::path path = m_folder / (std::string(c.name) + ".png");
        std::string error;
        ASSERT_TRUE(sbsim::writePNG(*image, path, error)) << error;
        support::PNGPixels read = support::readPNG(path);
        ASSERT_EQ(read.rgba.size(), 6u * 4);
        EXPECT_EQ(read.width, 3);
        EXPECT_EQ(read.height, 2);
        EXPECT_EQ(read.hasAlpha, !c.opaque);
        for (int i = 0; i < 6; ++i) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(read.rgba[static_cast<std::size_t>(i * 4 + k)], c.expected[i][k]) << "pixel " << i << " channel " << k;
        }
    }
}

// The temporary file is made under a name nobody can plant a link at beforehand: a link at the
// name the writer once used (beside the frame, with the process id) is never followed, and the
// file it points to stays as it was.
TEST_F(FrameWriter, NeverFollowsALinkPlantedBesideTheFrame)
{
    fs::path victim = m_folder / "victim.txt";
    support::writeFile(victim, "keep me");
    fs::path path = m_folder / "frame.png";
    fs::create_symlink(victim, m_folder / ("frame.png.tmp-" + std::to_string(getpid())));
    fs::create_symlink(victim, m_folder / "frame.png.tmp");

    const std::uint32_t pixels[] = { 0xff336699, 0xff336699, 0xff336699, 0xff336699 };
    Ref<CGImage> image = CGImage::createWithPixels(2, 2, 1, true, pixels);
    std::string error;
    ASSERT_TRUE(sbsim::writePNG(*image, path, error)) << error;

    EXPECT_EQ(support::readFile(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(support::readPNG(path).rgba.size(), 4u * 4);
    // Nothing but the frame, the victim and the two planted links is left.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder))
        ++entries;
    EXPECT_EQ(entries, 4u);
}

// A frame that cannot be written says why and leaves nothing behind.
TEST_F(FrameWriter, FailsWithoutLeavingAFile)
{
    const std::uint32_t pixels[] = { 0xff000000 };
    Ref<CGImage> image = CGImage::createWithPixels(1, 1, 1, true, pixels);
    std::string error;
    EXPECT_FALSE(sbsim::writePNG(*image, m_folder / "missing" / "frame.png", error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(m_folder));
}

}
