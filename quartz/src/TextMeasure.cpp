#include "TextContext.h"

#include <quartz/TextMeasure.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unordered_map>

namespace quartz {

namespace {

    GObjectHandle<PangoFontMap> fontMap;
    GObjectHandle<PangoContext> context;
    std::atomic<bool> fontMapFinalized { false };

    // Releases the context and font map, then the caches of cairo and fontconfig, which hold
    // their fonts for the life of the process otherwise.
    //
    // Pango matches and sorts fonts on threads of its own, and a sort that nobody waited for may
    // still hold the font map (and through it the fonts and their cairo faces) after the last
    // reference here is gone. The caches can only be torn down once the font map is finalized;
    // the teardown waits for that a while, and leaves the caches alone if it does not come.
    //
    // "Finalized" is told by data attached to the font map, whose release runs at the very end
    // of its finalization, after the font map has dropped its fonts: a weak reference is told at
    // the start of the dispose, while the fonts (and their cairo faces) are still alive, and a
    // teardown that went on from there raced the other thread's freeing. The thread that
    // finalized it then only returns through fontconfig's pattern code, so the teardown leaves it
    // a moment to do so before fontconfig's own caches go.
    void tearDownText()
    {
        context.reset();
        fontMap.reset();
        pango_cairo_font_map_set_default(nullptr);
        for (int waited = 0; !fontMapFinalized.load() && waited < 5000; ++waited)
            g_usleep(1000);
        if (!fontMapFinalized.load())
            return;
        g_usleep(20000);
        cairo_debug_reset_static_data();
        FcFini();
    }

}

PangoContext* sharedPangoContext()
{
    if (context)
        return context.get();
    fontMap.reset(pango_cairo_font_map_new());
    static int finalizedTag;
    g_object_set_qdata_full(G_OBJECT(fontMap.get()), g_quark_from_static_string("quartz-font-map-finalized"), &finalizedTag,
        [](gpointer) { fontMapFinalized.store(true); });
    context.reset(pango_font_map_create_context(fontMap.get()));
    FontOptionsHandle options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context.get(), options.get());
    options.reset();
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    std::atexit(tearDownText);
    return context.get();
}

int numericFontWeight(double weight)
{
    // The toolkit's named weights and the numeric weights they stand for.
    static constexpr struct {
        double toolkit;
        double numeric;
    } table[] = {
        { FontWeight::UltraLight, 100 },
        { FontWeight::Thin, 200 },
        { FontWeight::Light, 300 },
        { FontWeight::Regular, 400 },
        { FontWeight::Medium, 500 },
        { FontWeight::Semibold, 600 },
        { FontWeight::Bold, 700 },
        { FontWeight::Heavy, 800 },
        { FontWeight::Black, 900 },
    };
    if (!(weight > table[0].toolkit))
        return 100;
    for (std::size_t i = 1; i < std::size(table); ++i) {
        if (weight <= table[i].toolkit) {
            double fraction = (weight - table[i - 1].toolkit) / (table[i].toolkit - table[i - 1].toolkit);
            return static_cast<int>(std::lround(table[i - 1].numeric + fraction * (table[i].numeric - table[i - 1].numeric)));
        }
    }
    return 900;
}

FontDescriptionHandle createPangoFontDescription(const FontDescription& font)
{
    FontDescriptionHandle owner(pango_font_description_new());
    PangoFontDescription* description = owner.get();
    pango_font_description_set_family(description, font.family.empty() ? "Inter" : font.family.c_str());
    double size = font.pointSize > 0 && std::isfinite(font.pointSize) ? font.pointSize : 0;
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(numericFontWeight(font.weight)));
    return owner;
}

namespace {

    CGSize layOutAndMeasure(std::string_view utf8, const FontDescription& font)
    {
        CGSize size;
        layOutTextLine(utf8, font, CATextLayerTruncationMode::None, 0, size);
        return size;
    }

    // The sizes measured lately, by font and text. Laying text out is the dearest thing a label
    // does, and the same few names come back again and again: a card that shows one record and
    // then another measures both each time. A size depends on nothing but the text and the font,
    // so a kept one is the very size a new measure would give. The cache is emptied when it is
    // full, which bounds it without any bookkeeping per use.
    constexpr std::size_t keptMeasures = 256;

    std::string measureKey(std::string_view utf8, const FontDescription& font)
    {
        std::string key;
        key.reserve(2 * sizeof(std::uint64_t) + font.family.size() + 1 + utf8.size());
        for (double number : { font.pointSize, font.weight }) {
            auto bits = std::bit_cast<std::uint64_t>(number);
            key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
        }
        key.append(font.family);
        key.push_back('\0');
        key.append(utf8);
        return key;
    }

}

CGSize measureText(std::string_view utf8, const FontDescription& font)
{
    // One per thread, though text is measured on the main thread only, so that no lock is needed.
    thread_local std::unordered_map<std::string, CGSize> kept;
    std::string key = measureKey(utf8, font);
    if (auto found = kept.find(key); found != kept.end())
        return found->second;
    CGSize size = layOutAndMeasure(utf8, font);
    if (kept.size() >= keptMeasures)
        kept.clear();
    kept.emplace(std::move(key), size);
    return size;
}

std::string resolvedFontFamily(const FontDescription& font)
{
    PangoContext* pango = sharedPangoContext();
    GObjectHandle<PangoFont> loaded(
        pango_font_map_load_font(pango_context_get_font_map(pango), pango, createPangoFontDescription(font).get()));
    if (!loaded)
        return {};
    FontDescriptionHandle actual(pango_font_describe(loaded.get()));
    const char* family = pango_font_description_get_family(actual.get());
    return family ? family : "";
}

}
