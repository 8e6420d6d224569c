#pragma once

// The demo's contact sheet: its frames scaled down side by side, in one row when there are up
// to four and in two rows otherwise, each with a one-line caption under it, drawn with the
// project's own renderer and text and written as one PNG.
//
//     sbsim::ContactSheet sheet(CGSizeMake(390, 844));
//     sheet.add(screenImage, "Finger over Notes");
//     if (!sheet.write("demo/contact-sheet.png", message)) ...
//
// Each frame is shown at one third of its size in points (the screen at scale 1), on a dark
// background, so the sheet of eight frames of a 390 by 844 screen is 1656 by 1888 pixels.

#include <quartz/Image.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sbsim {

class ContactSheet {
public:
    explicit ContactSheet(CGSize screenSize);

    void add(Ref<CGImage> frame, std::string caption);
    std::size_t count() const { return m_frames.size(); }

    // The sheet's size in pixels for this many frames.
    static CGSize sheetSize(CGSize screenSize, std::size_t frames);

    // Draws the sheet and writes it. False, with the reason, when it cannot.
    bool write(const std::filesystem::path&, std::string& message) const;

    static constexpr double margin = 24;
    static constexpr double captionHeight = 48;
    static constexpr double captionSize = 15;

private:
    struct Entry {
        Ref<CGImage> image;
        std::string caption;
    };

    CGSize m_screenSize;
    std::vector<Entry> m_frames;
};

}
