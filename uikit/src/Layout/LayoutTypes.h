#pragma once

// The small value types of the layout engine: frames and insets in points, the attributes a
// constraint can name, and the handles by which the engine's callers refer to its items and
// constraints.
//
// A handle is a slot number and a generation. Removing an item or deactivating a constraint
// bumps the generation of its slot, so a handle kept past that point no longer matches anything:
// the engine treats it as absent instead of touching whatever reuses the slot later.

#include <cstdint>
#include <limits>

namespace layout {

// A frame in its parent's bounds coordinates: origin at the top left, y growing downward.
struct LayoutRect {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };

    bool operator==(const LayoutRect&) const = default;
};

// How far a layout guide stands inside each edge of its parent's bounds.
struct LayoutInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };

    bool operator==(const LayoutInsets&) const = default;
};

// Leading and trailing are left and right: the engine lays out left to right only.
enum class LayoutAttribute : std::uint8_t {
    Top,
    Bottom,
    Leading,
    Trailing,
    CenterX,
    CenterY,
    Width,
    Height,
};

const char* attributeName(LayoutAttribute);
bool isDimension(LayoutAttribute);
bool isHorizontalPosition(LayoutAttribute);
bool isVerticalPosition(LayoutAttribute);

struct ItemId {
    static constexpr std::uint32_t noIndex = std::numeric_limits<std::uint32_t>::max();

    std::uint32_t index { noIndex };
    std::uint32_t generation { 0 };

    // True for a handle that was ever given out; whether its item still exists is the engine's
    // question (LayoutEngine::contains).
    bool isValid() const { return index != noIndex; }
    bool operator==(const ItemId&) const = default;
};

struct ConstraintId {
    static constexpr std::uint32_t noIndex = std::numeric_limits<std::uint32_t>::max();

    std::uint32_t index { noIndex };
    std::uint32_t generation { 0 };

    bool isValid() const { return index != noIndex; }
    bool operator==(const ConstraintId&) const = default;
};

}
