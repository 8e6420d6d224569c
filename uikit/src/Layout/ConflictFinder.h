#pragma once

// ConflictFinder decides, for a group whose rows disagree, which rows to break: it takes the
// rows in activation order and breaks each one that contradicts the rows accepted before it
// (it adds no rank, and its constant differs from what those rows imply). For each broken row it
// also names the accepted rows that it contradicts, for the log line.
//
// It keeps an orthonormal basis of the accepted rows (Gram-Schmidt with a second pass, which
// keeps the basis orthogonal to working precision), so each row costs one projection rather
// than a new factorisation. The engine runs it only after the quick solve has found that a
// group's rows disagree, so a layout without conflicts never pays for it.

#include "GroupSystem.h"

#include <cstdint>
#include <span>
#include <vector>

namespace layout {

class ConflictFinder {
public:
    void find(const GroupSystem&);
    bool isBroken(std::size_t row) const { return m_broken[row]; }
    // The accepted rows that a broken row contradicts, in activation order. Worked out only on
    // request, since only a newly broken row is logged. Valid until the next find().
    std::vector<std::uint32_t> partners(const GroupSystem&, std::uint32_t row) const;

private:
    std::vector<char> m_broken;
    std::vector<std::size_t> m_acceptedBefore; // For each row: how many rows were accepted before it.
    std::vector<std::uint32_t> m_accepted;
};

}
