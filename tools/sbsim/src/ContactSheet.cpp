/*
 * Lays captioned frames out in a grid and renders them to a PNG through a layer tree. Frames
 * gather in the order they are added, and nothing is drawn until the sheet is written. Writing
 * builds a root layer with one picture and one caption layer per frame, renders it to an image and
 * hands that to the PNG writer. The sheet's size and the cells' positions come from the same
 * column count and spacing constants, so a change to one calculation has to be made in the other.
 */
#include "ContactSheet.h"

#include "FrameWriter.h"

#include <quartz/CATextLayer.h>
#include <quartz/Render/LayerRenderer.h>
#include <quartz/TextMeasure.h>

#include <cmath>

namespace sbsim {

namespace {

    // Five frames give three columns and two rows, which leaves the last cell empty; eight give
    // four columns.
    std::size_t columnsFor(std::size_t frames) { return frames <= 4 ? frames : (frames + 1) / 2; }
    std::size_t rowsFor(std::size_t frames) { return frames == 0 ? 0 : frames <= 4 ? 1 : 2; }

    // The largest caption size up to the usual one at which the caption fits the frame's width.
    quartz::FontDescription captionFont(const std::string& caption, double width)
    {
        quartz::FontDescription font { .pointSize = ContactSheet::captionSize, .weight = quartz::FontWeight::Medium };
        // Shrinks in half-point steps and stops at 8 points even if the caption is still too wide,
        // so callers must cope with a text wider than the frame.
        while (font.pointSize > 8 && quartz::measureText(caption, font).width > width)
            font.pointSize -= 0.5;
        return font;
    }

}

ContactSheet::ContactSheet(CGSize screenSize)
    : m_screenSize(screenSize)
{
}

void ContactSheet::add(Ref<CGImage> frame, std::string caption) { m_frames.push_back({ std::move(frame), std::move(caption) }); }

CGSize ContactSheet::sheetSize(CGSize screenSize, std::size_t frames)
{
    double columns = static_cast<double>(columnsFor(frames));
    double rows = static_cast<double>(rowsFor(frames));
    // Each cell brings its own right and bottom margin, and the leading margin closes the other
    // two sides. One 390 by 844 frame gives 24 + 414 = 438 by 24 + 916 = 940.
    return CGSizeMake(
        std::ceil(margin + columns * (screenSize.width + margin)), std::ceil(margin + rows * (screenSize.height + captionHeight + margin)));
}

bool ContactSheet::write(const std::filesystem::path& path, std::string& message) const
{
    // Without this check an empty sheet would still have a size, a bare square of one margin.
    if (m_frames.empty()) {
        message = "the contact sheet has no frames";
        return false;
    }
    CGSize size = sheetSize(m_screenSize, m_frames.size());
    std::size_t columns = columnsFor(m_frames.size());

    Ref<CALayer> root = CALayer::layer();
    root->setFrame({ {}, size });
    Ref<CGColor> background = CGColorCreateSRGB(0.11, 0.11, 0.12, 1);
    root->setBackgroundColor(background);
    Ref<CGColor> captionColor = CGColorCreateSRGB(0.92, 0.92, 0.94, 1);

    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        // Fills row by row: with eight frames in four columns, index 5 lands in column 1 of row 1.
        double x = margin + static_cast<double>(i % columns) * (m_screenSize.width + margin);
        double y = margin + static_cast<double>(i / columns) * (m_screenSize.height + captionHeight + margin);

        Ref<CALayer> picture = CALayer::layer();
        picture->setFrame({ { x, y }, m_screenSize });
        picture->setContents(m_frames[i].image);
        picture->setCornerRadius(12);
        picture->setMasksToBounds(true);
        root->addSublayer(picture);

        Ref<CATextLayer> caption = CATextLayer::layer();
        quartz::FontDescription font = captionFont(m_frames[i].caption, m_screenSize.width);
        // Measured again at the size finally chosen, since this width both centres the caption and
        // sizes its layer. A caption too wide even at the smallest size gets offset 0 and runs
        // past the picture's right edge.
        double textWidth = quartz::measureText(m_frames[i].caption, font).width;
        // Centred under the picture; the text layer starts its line at its left edge.
        caption->setFrame(
            { { x + std::max(0.0, (m_screenSize.width - textWidth) / 2), y + m_screenSize.height }, { textWidth, captionHeight } });
        caption->setString(m_frames[i].caption);
        caption->setFont(font);
        caption->setForegroundColor(captionColor);
        root->addSublayer(caption);
    }

    // At scale 1 one layer unit becomes one pixel, so the image has the dimensions computed above.
    Ref<CGImage> sheet = quartz::renderLayerToImage(root.get(), 1, true);
    if (!sheet) {
        message = "the contact sheet could not be drawn";
        return false;
    }
    return writePNG(*sheet, path, message);
}

}
