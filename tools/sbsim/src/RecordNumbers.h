#pragma once

// Numbers the extension's application records as they are made, 1 for the first, so that a
// trace can say which record a cell, the card or the cache holds, and tell two records of one
// application apart.
//
// Records are made only by the extension's getPackedLayoutStructForApplication:, which it
// adds to SBFTouchPassThroughView and calls through the run time. After the extensions have
// loaded, install() hooks that method when the class answers it, and numbers each record it
// returns. A record is held weakly: numbering never keeps one alive.

#include <runtime/Runtime.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sbsim {

class RecordNumbers {
public:
    // The numbers of this process.
    static RecordNumbers& shared();

    // Hooks the record maker if SBFTouchPassThroughView answers it; answers whether it did.
    // Installing twice hooks once.
    bool install();
    bool isInstalled() const { return m_installed; }

    // Gives the record the next number unless it has one; answers its number.
    std::uint64_t assign(Object* record);
    // The record's number, or nothing for a record that was never numbered (or null).
    std::optional<std::uint64_t> numberOf(Object* record) const;
    std::uint64_t count() const { return m_next - 1; }

private:
    void prune();

    bool m_installed { false };
    std::uint64_t m_next { 1 };
    std::vector<std::pair<WeakRef<Object>, std::uint64_t>> m_numbers;
};

}
