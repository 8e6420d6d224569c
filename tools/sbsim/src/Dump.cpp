#include "Dump.h"

#include <foundation/Foundation.h>
#include <quartz/AffineTransform.h>
#include <quartz/CALayer.h>
#include <quartz/CATextLayer.h>
#include <springboard/SBMediaController.h>
#include <springboard/SBWorkspace.h>
#include <springboard/SpringBoard.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UILabel.h>
#include <uikit/UIScreen.h>
#include <uikit/UIView.h>

#include <cmath>
#include <optional>

namespace sbsim {

using nlohmann::ordered_json;

namespace {

    // The value rounded to that many decimals; whole numbers are written as integers (1, not
    // 1.0), as the format's examples are, and a rounded -0.001 as 0.
    ordered_json rounded(double value, double places)
    {
        // With places at 2 the factor is 100, so 0.12678 becomes 12.678, then 13, then 0.13.
        // std::round takes halves away from zero.
        double factor = std::pow(10.0, places);
        double r = std::round(value * factor) / factor;
        // The bound keeps the cast within what std::int64_t can hold. Infinity passes the first
        // test and is stopped by the second, and NaN fails the first because it equals nothing;
        // both go on as doubles, which nlohmann writes as null.
        if (r == std::floor(r) && std::fabs(r) < 1e15)
            return static_cast<std::int64_t>(r);
        return r;
    }

    // Asks the object by selector when it answers it; nothing otherwise.
    template<typename R> std::optional<R> ask(Object* object, const char* selector)
    {
        SEL sel = sel_registerName(selector);
        // R has to be the method's real return type, because this test looks at the selector's
        // name alone. The null check stands first so that nothing is called through a null object.
        if (!object || !object->respondsToSelector(sel))
            return std::nullopt;
        return msgSend<R>(object, sel);
    }

    // Folds "does not answer" and "answers null" into one null Ref. Callers that must tell the two
    // apart, as for borderLayer, use ask directly. In nested calls the temporary Ref lives to the
    // end of the full expression, so the pointer from get() stays valid for the outer call.
    Ref<Object> askObject(Object* object, const char* selector) { return ask<Ref<Object>>(object, selector).value_or(nullptr); }

    ordered_json stringOrNull(Object* object)
    {
        if (auto* string = objectCast<NSString>(object))
            return string->utf8();
        return nullptr;
    }

    // Keeps an unanswered value apart from zero: an alpha of 0 is written as 0, a missing one as
    // null.
    ordered_json numberOrNull(std::optional<double> value, double places)
    {
        if (!value)
            return nullptr;
        return rounded(*value, places);
    }

    // The bundle identifier of a layout's first display item, asked as the extension asks it.
    ordered_json layoutBundleID(Object* layout)
    {
        Ref<Object> items = askObject(layout, "allItems");
        auto* array = objectCast<NSArray>(items.get());
        // A layout that answers nothing and one with an empty list both end here as null, before
        // the first item is asked for its identifier.
        if (!array || !array->firstObject())
            return nullptr;
        Ref<Object> identifier = askObject(array->firstObject(), "bundleIdentifier");
        return stringOrNull(identifier.get());
    }

    // A layout without an identifier still adds a null, so positions in the list match positions
    // in the array. A null array gives [], not null; a caller that wants null for an absent array
    // has to test for it first, as dumpFields does for appLayouts.
    ordered_json layoutList(NSArray* layouts)
    {
        ordered_json list = ordered_json::array();
        if (layouts) {
            for (auto& layout : *layouts)
                list.push_back(layoutBundleID(layout.get()));
        }
        return list;
    }

    // Null covers both no record at all and a record that was never numbered, for example one made
    // before the hook was installed.
    ordered_json recordNumber(const RecordNumbers& numbers, Object* record)
    {
        if (auto number = numbers.numberOf(record))
            return *number;
        return nullptr;
    }

    ordered_json point(CGPoint p) { return ordered_json::array({ rounded(p.x, 2), rounded(p.y, 2) }); }

    // A subview's centre as an offset from the centre of the view it stands in.
    ordered_json centerOffset(Object* view, std::optional<CGRect> parentBounds)
    {
        auto center = ask<CGPoint>(view, "center");
        if (!center || !parentBounds)
            return nullptr;
        // A centre is given in its parent's bounds space, so the middle of those bounds is
        // subtracted: in bounds 300 wide and 200 high starting at zero, a centre of (200, 100)
        // gives [50, 0]. Bounds are used rather than the frame because a transform on the parent
        // changes the frame but not the bounds, so the offsets hold still while the router is
        // scaled.
        return point({ center->x - CGRectGetMidX(*parentBounds), center->y - CGRectGetMidY(*parentBounds) });
    }

    ordered_json cell(Object* view, std::optional<CGRect> routerBounds, const RecordNumbers& numbers)
    {
        ordered_json out = ordered_json::object();
        out["center"] = centerOffset(view, routerBounds);
        // Held in a local because the record is used twice, for its number and for its bundle
        // identifier.
        Ref<Object> record = askObject(view, "layoutStruct");
        out["record"] = recordNumber(numbers, record.get());
        out["bundleID"] = stringOrNull(askObject(record.get(), "appBundleID").get());
        // Three outcomes: null when the view has no borderLayer method, false when it answers with
        // no layer, true when it holds one. askObject would lose the difference between the first
        // two.
        auto border = ask<Ref<Object>>(view, "borderLayer");
        out["selected"] = border ? ordered_json(static_cast<bool>(*border)) : ordered_json(nullptr);
        return out;
    }

    ordered_json stackCell(Object* view, std::optional<CGRect> routerBounds)
    {
        if (!view)
            return nullptr;
        ordered_json out = ordered_json::object();
        out["center"] = centerOffset(view, routerBounds);
        auto counter = ask<NSUInteger>(view, "applicationsCounter");
        out["counter"] = counter ? ordered_json(*counter) : ordered_json(nullptr);
        // The counter as its label draws it in the bounds of the last layout: its number, or an
        // ellipsis where the label cut it.
        Ref<Object> labelObject = askObject(view, "applicationsCounterLabel");
        auto* label = objectCast<UILabel>(labelObject.get());
        out["counterDrawn"] = label && label->textLayer() ? ordered_json(label->textLayer()->drawnLine().text) : ordered_json(nullptr);
        auto border = ask<Ref<Object>>(view, "borderLayer");
        out["selected"] = border ? ordered_json(static_cast<bool>(*border)) : ordered_json(nullptr);
        return out;
    }

    // A missing button is null as a whole; a button that lacks one of the two methods gets null
    // for that key alone.
    ordered_json button(Object* view)
    {
        if (!view)
            return nullptr;
        ordered_json out = ordered_json::object();
        auto enabled = ask<bool>(view, "isEnabled");
        auto highlighted = ask<bool>(view, "isHighlighted");
        out["enabled"] = enabled ? ordered_json(*enabled) : ordered_json(nullptr);
        out["highlighted"] = highlighted ? ordered_json(*highlighted) : ordered_json(nullptr);
        return out;
    }

    ordered_json scaleOf(const CGAffineTransform& transform)
    {
        // The lengths of the transform's two axis vectors, so a rotation does not disturb the
        // result: half size turned by 90 degrees has a = 0, b = 0.5, c = -0.5, d = 0 and gives
        // [0.5, 0.5]. A mirrored axis also reads as positive.
        return ordered_json::array({ rounded(std::hypot(transform.a, transform.b), 6), rounded(std::hypot(transform.c, transform.d), 6) });
    }

    // What the view's layer draws at this moment, where an animation may be on its way: the
    // one place of a dump that is not a model value, so that a test can follow a fade or a
    // spring frame by frame. Written only for an object that draws through a layer.
    void addDrawn(ordered_json& out, Object* view, bool withScale)
    {
        // The Ref stays in a local so that the layer is held while its presentation values are
        // read through the plain pointer.
        Ref<Object> layerObject = askObject(view, "layer");
        auto* layer = objectCast<CALayer>(layerObject.get());
        // Without a layer the "drawn" key is left out entirely, not set to null, so a reader has
        // to test for its presence.
        if (!layer)
            return;
        CALayerProperties properties = layer->presentation();
        ordered_json drawn = ordered_json::object();
        drawn["alpha"] = rounded(properties.opacity, 6);
        if (withScale)
            drawn["scale"] = scaleOf(properties.transform);
        out["drawn"] = drawn;
    }

    ordered_json traitNames(UIAccessibilityTraits traits)
    {
        struct Name {
            UIAccessibilityTraits trait;
            const char* name;
        };
        // Named traits are output in the order of this table, whatever their bit positions, so
        // reordering the rows changes the dumps.
        static constexpr Name names[] = {
            { UIAccessibilityTraitButton, "button" },
            { UIAccessibilityTraitLink, "link" },
            { UIAccessibilityTraitImage, "image" },
            { UIAccessibilityTraitSelected, "selected" },
            { UIAccessibilityTraitStaticText, "staticText" },
            { UIAccessibilityTraitNotEnabled, "notEnabled" },
            { UIAccessibilityTraitHeader, "header" },
        };
        ordered_json out = ordered_json::array();
        // Collects the bits of every row, set in traits or not, so that the loop below can tell
        // which bits have no name.
        UIAccessibilityTraits named = 0;
        for (const Name& n : names) {
            named |= n.trait;
            if (traits & n.trait)
                out.push_back(n.name);
        }
        // Bits without a name here are written as their numbers, so nothing goes unseen.
        for (int bit = 0; bit < 64; ++bit) {
            // The one is widened before the shift, since shifting a plain int by 32 or more is
            // undefined. If bit 40 were set and had no row above, it would come out as "bit40"
            // after the names.
            UIAccessibilityTraits trait = UIAccessibilityTraits(1) << bit;
            if ((traits & trait) && !(named & trait))
                out.push_back("bit" + std::to_string(bit));
        }
        return out;
    }

    // The overlay as the screen reader reads it: the elements of the blur, the router and the
    // card, in the order those stand in the host.
    ordered_json accessibilityList(const ExtensionSymbols& symbols)
    {
        ordered_json list = ordered_json::array();
        for (const char* name : { "nimbrelBackgroundBlurView", "router", "container" }) {
            auto* view = objectCast<UIView>(symbols.object(name));
            // An overlay view that is absent is skipped, so with none of the three the list is
            // empty rather than null.
            if (!view)
                continue;
            for (const uikit::AccessibilityElement& element : uikit::accessibilityElements(view)) {
                ordered_json entry = ordered_json::object();
                entry["label"] = stringOrNull(element.label.get());
                entry["traits"] = traitNames(element.traits);
                entry["frame"] = ordered_json::array({ rounded(element.frame.origin.x, 2), rounded(element.frame.origin.y, 2),
                    rounded(element.frame.size.width, 2), rounded(element.frame.size.height, 2) });
                list.push_back(entry);
            }
        }
        return list;
    }

    ordered_json routerFields(Object* router, const RecordNumbers& numbers)
    {
        if (!router)
            return nullptr;
        ordered_json out = ordered_json::object();
        out["alpha"] = numberOrNull(ask<double>(router, "alpha"), 6);
        if (auto transform = ask<CGAffineTransform>(router, "transform"))
            out["scale"] = scaleOf(*transform);
        else
            out["scale"] = nullptr;
        // Stays an optional and is handed on to the cells and the stack cell: a router that does
        // not answer bounds gives null centres, while their other fields are still filled.
        auto bounds = ask<CGRect>(router, "bounds");
        Ref<Object> cells = askObject(router, "reusableRouterCells");
        // An array without cells is written as [], and a router that answers no array as null, so
        // the two cases stay distinct.
        if (auto* list = objectCast<NSArray>(cells.get())) {
            ordered_json entries = ordered_json::array();
            for (auto& view : *list)
                entries.push_back(cell(view.get(), bounds, numbers));
            out["cells"] = entries;
        } else {
            out["cells"] = nullptr;
        }
        out["stack"] = stackCell(askObject(router, "staticRouterStackCell").get(), bounds);
        ordered_json buttons = ordered_json::object();
        buttons["previous"] = button(askObject(router, "goToPreviousAppButton").get());
        buttons["search"] = button(askObject(router, "searchButton").get());
        buttons["close"] = button(askObject(router, "closeAppButton").get());
        out["buttons"] = buttons;
        // Scale is asked for here alone; the card and the blur pass false and get only the drawn
        // alpha. While a fade runs, this alpha can differ from the model alpha written above.
        addDrawn(out, router, true);
        return out;
    }

    // A view's frame as [x, y, width, height], offset by the origin of the space it is taken
    // into, rounded to 2 decimals; null when there is no view.
    ordered_json frameOrNull(Object* view, CGPoint origin)
    {
        std::optional<CGRect> frame = ask<CGRect>(view, "frame");
        // A null view ends here too, because ask answers nothing for it.
        if (!frame)
            return nullptr;
        return ordered_json::array({ rounded(frame->origin.x + origin.x, 2), rounded(frame->origin.y + origin.y, 2),
            rounded(frame->size.width, 2), rounded(frame->size.height, 2) });
    }

    ordered_json cardFields(Object* card, const RecordNumbers& numbers)
    {
        if (!card)
            return nullptr;
        ordered_json out = ordered_json::object();
        out["alpha"] = numberOrNull(ask<double>(card, "alpha"), 6);
        out["record"] = recordNumber(numbers, askObject(card, "layoutStruct").get());
        out["name"] = stringOrNull(askObject(askObject(card, "applicationNameLabel").get(), "text").get());
        out["bundleID"] = stringOrNull(askObject(askObject(card, "applicationBundleIDLabel").get(), "text").get());
        // The card's size, and the row's views in the card's own space.
        if (std::optional<CGRect> bounds = ask<CGRect>(card, "bounds"))
            out["size"] = ordered_json::array({ rounded(bounds->size.width, 2), rounded(bounds->size.height, 2) });
        else
            out["size"] = nullptr;
        Ref<Object> row = askObject(card, "bottomViewContainer");
        // The row's subviews have frames in the row's space, and adding the row's origin moves
        // them into the card's: with the row at (0, 200), an icon at (10, 5) is written at [10,
        // 205]. Without a row the origin is zero and the frames stay as the views report them.
        CGPoint rowOrigin = ask<CGRect>(row.get(), "frame").value_or(CGRectZero).origin;
        // Each inner list is a string followed by a value, which nlohmann reads as a key and its
        // value, so this builds an object and not an array of arrays.
        out["row"] = {
            { "icon", frameOrNull(askObject(card, "applicationIconImageView").get(), rowOrigin) },
            { "name", frameOrNull(askObject(card, "applicationNameLabel").get(), rowOrigin) },
            { "bundleID", frameOrNull(askObject(card, "applicationBundleIDLabel").get(), rowOrigin) },
        };
        addDrawn(out, card, false);
        return out;
    }

    ordered_json blurFields(Object* blur)
    {
        if (!blur)
            return nullptr;
        ordered_json out = ordered_json::object();
        out["alpha"] = numberOrNull(ask<double>(blur, "alpha"), 6);
        addDrawn(out, blur, false);
        return out;
    }

    ordered_json flag(const ExtensionSymbols& symbols, const char* name)
    {
        // An extension that does not export the name gives null, which is different from a flag
        // that is false.
        if (auto value = symbols.flag(name))
            return *value;
        return nullptr;
    }

}

ordered_json dumpFields(const std::string& label, const ExtensionSymbols& symbols, const RecordNumbers& numbers)
{
    ordered_json out = ordered_json::object();
    out["label"] = label;

    ordered_json flags = ordered_json::object();
    for (const char* name : { "isEnabled", "nimbrelViewIsInitialized", "handleRouterGestures", "routerViewIsPresented" })
        flags[name] = flag(symbols, name);
    out["flags"] = flags;

    SBWorkspace* workspace = SBWorkspace::shared();
    SBApplication* front = workspace->frontMostApplication();
    out["frontMost"] = front ? stringOrNull(front->bundleIdentifier()) : ordered_json(nullptr);
    SBApplication* playing = SBMediaController::sharedInstance()->nowPlayingApplication();
    out["nowPlaying"] = playing ? stringOrNull(playing->bundleIdentifier()) : ordered_json(nullptr);
    Ref<NSArray> recent = workspace->switcher()->recentAppLayouts();
    out["switcher"] = layoutList(recent.get());

    auto* appLayouts = objectCast<NSArray>(symbols.object("appLayouts"));
    out["appLayouts"] = appLayouts ? layoutList(appLayouts) : ordered_json(nullptr);

    if (auto* cache = objectCast<NSDictionary>(symbols.object("mutableReusableContainersData"))) {
        ordered_json entries = ordered_json::object();
        for (auto& [key, entry] : cache->entries())
            entries[key] = recordNumber(numbers, entry.object.get());
        out["cache"] = entries;
    } else {
        out["cache"] = nullptr;
    }

    out["router"] = routerFields(symbols.object("router"), numbers);
    out["card"] = cardFields(symbols.object("container"), numbers);
    out["blur"] = blurFields(symbols.object("nimbrelBackgroundBlurView"));

    // SpringBoard's own deck of recent applications, back to front, while it is on screen.
    SpringBoard* springBoard = SpringBoard::current();
    SBDeckSwitcherViewController* deck = springBoard ? springBoard->deckSwitcherViewController() : nullptr;
    out["deck"] = deck && deck->isDeckShown() ? ordered_json(deck->deckBundleIdentifiers()) : ordered_json(nullptr);
    // What SpringBoard itself has on screen under the overlay: the application screen its
    // display shows (null: the home screen, or a screen lent to the switcher) and the
    // application whose screen its own switcher carries as a card (null: none).
    ordered_json screens = ordered_json::object();
    SBMainDisplayView* display = springBoard ? springBoard->mainDisplay() : nullptr;
    auto identifierOf = [](SBAppScreenView* screen) {
        return screen && screen->application() ? stringOrNull(screen->application()->bundleIdentifier()) : ordered_json(nullptr);
    };
    screens["shows"] = identifierOf(display ? display->shownScreen() : nullptr);
    screens["carried"] = identifierOf(deck ? deck->card() : nullptr);
    out["springboard"] = screens;
    out["appearance"] = UIScreen::mainScreen()->userInterfaceStyle() == UIScreen::userInterfaceStyleDark ? "dark" : "light";
    out["reduceMotion"] = UIAccessibilityIsReduceMotionEnabled();
    bool voiceOver = UIAccessibilityIsVoiceOverRunning();
    out["voiceOver"] = voiceOver;
    if (voiceOver)
        out["accessibility"] = accessibilityList(symbols);
    return out;
}

}
