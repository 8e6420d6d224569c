#pragma once

// The handles by which views, layout guides and stack views name their parts of the layout:
// one for an item (a view or a guide) and one for an active constraint. They are opaque to
// everyone but the toolkit, which alone knows the layout engine behind them; a default handle
// names nothing.

#include <cstdint>
#include <limits>

namespace uikit {

struct LayoutItem {
    static constexpr std::uint32_t noIndex = std::numeric_limits<std::uint32_t>::max();

    std::uint32_t index { noIndex };
    std::uint32_t generation { 0 };

    bool operator==(const LayoutItem&) const = default;
};

struct LayoutConstraintHandle {
    static constexpr std::uint32_t noIndex = std::numeric_limits<std::uint32_t>::max();

    std::uint32_t index { noIndex };
    std::uint32_t generation { 0 };

    bool operator==(const LayoutConstraintHandle&) const = default;
};

}
