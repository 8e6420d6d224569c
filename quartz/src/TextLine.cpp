// One line of text laid out the way it is drawn, for measuring and drawing alike: a label's
// natural size and the line the renderer sets are the same layout, so a label sized to its
// text draws all of it.

#include "TextContext.h"

#include <cmath>

namespace quartz {

namespace {

    PangoEllipsizeMode ellipsizeMode(CATextLayerTruncationMode mode)
    {
        switch (mode) {
        case CATextLayerTruncationMode::Start:
            return PANGO_ELLIPSIZE_START;
        case CATextLayerTruncationMode::Middle:
            return PANGO_ELLIPSIZE_MIDDLE;
        case CATextLayerTruncationMode::End:
            return PANGO_ELLIPSIZE_END;
        case CATextLayerTruncationMode::None:
            break;
        }
        return PANGO_ELLIPSIZE_NONE;
    }

    CGSize logicalSize(PangoLayout* layout)
    {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return { static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE };
    }

    // How far past its width a line may reach and still be set whole. A width that layout
    // solved to the line's own measured width comes back a hair narrower or wider than it
    // (the solver's arithmetic, pango's whole units); cutting such a line would trade its last
    // character for an ellipsis over a sliver no pixel shows. A 64th of a point is far below
    // a pixel at any screen scale and far above the solver's error.
    constexpr double fitTolerance = 1.0 / 64;

}

GObjectHandle<PangoLayout> layOutTextLine(
    std::string_view utf8, const FontDescription& font, CATextLayerTruncationMode truncation, double width, CGSize& size)
{
    GObjectHandle<PangoLayout> layout(pango_layout_new(sharedPangoContext()));
    pango_layout_set_font_description(layout.get(), createPangoFontDescription(font).get());
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    GlibString valid(g_utf8_make_valid(utf8.data(), static_cast<gssize>(utf8.size())));
    pango_layout_set_text(layout.get(), valid.get(), -1);
    valid.reset();
    size = logicalSize(layout.get());

    // A layer with no width yet (not laid out) sets the whole line rather than an ellipsis
    // alone. Pango cuts at grapheme boundaries, so a cluster (an emoji family joined by
    // zero-width joiners, a letter and its marks) goes whole or stays whole.
    PangoEllipsizeMode ellipsize = ellipsizeMode(truncation);
    if (ellipsize == PANGO_ELLIPSIZE_NONE || !(width > 0) || !std::isfinite(width) || size.width <= width + fitTolerance)
        return layout;
    pango_layout_set_width(layout.get(), static_cast<int>(std::floor(width * PANGO_SCALE)));
    pango_layout_set_ellipsize(layout.get(), ellipsize);
    size = logicalSize(layout.get());
    return layout;
}

std::string textOfLine(PangoLayout* layout)
{
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    const char* text = pango_layout_get_text(layout);
    std::string shown;
    for (GSList* run = line ? line->runs : nullptr; run; run = run->next) {
        auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
        // The ellipsis is a run of its own that stands for the characters it replaces.
        if (glyphs->item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS)
            shown += "\u2026";
        else
            shown.append(text + glyphs->item->offset, static_cast<std::size_t>(glyphs->item->length));
    }
    return shown;
}

std::vector<TextRunFace> textRunFaces(std::string_view utf8, const FontDescription& font)
{
    CGSize size;
    GObjectHandle<PangoLayout> layout = layOutTextLine(utf8, font, CATextLayerTruncationMode::None, 0, size);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    const char* text = pango_layout_get_text(layout.get());
    std::vector<TextRunFace> faces;
    for (GSList* run = line ? line->runs : nullptr; run; run = run->next) {
        auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
        TextRunFace face;
        face.text.assign(text + glyphs->item->offset, static_cast<std::size_t>(glyphs->item->length));
        if (PangoFont* loaded = glyphs->item->analysis.font) {
            FontDescriptionHandle description(pango_font_describe(loaded));
            const char* family = pango_font_description_get_family(description.get());
            face.family = family ? family : "";
        }
        for (int i = 0; i < glyphs->glyphs->num_glyphs; ++i) {
            if (glyphs->glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG)
                face.missingGlyphs = true;
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

}
