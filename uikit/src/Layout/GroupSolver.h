#pragma once

// GroupSolver finds the unknowns of one group from its enabled rows, then settles what those
// rows leave open: first with intrinsic sizes, then with current values, sizes before positions.
//
// Most layout rows name one unknown that nothing has decided yet once the rows before it are
// known (a width equal to 60, a centre at a known offset), so the solver first propagates
// values row by row, which costs a few operations per term. Only the rows still naming two or
// more open unknowns when propagation stalls (a row whose width depends on a label's intrinsic
// width, say) go to a dense, rank-revealing QR. That block is small, and its open directions
// decide which intrinsic sizes and current values are independent of the rows.
//
// The dense block's factorisation depends only on its coefficients and on which unknowns have
// intrinsic sizes, in which order, never on the constants, the intrinsic values or the current
// values. A label that gets new text or a row whose constant moves changes only the right-hand
// side, so the solver keeps the factorisations of the blocks it has seen recently and solves
// such a block again with the new numbers alone, which gives the very same answer bit for bit.
//
// solve() reports whether the enabled rows agree; when they do not, it still leaves the best
// answer it has in values(), so a caller that cannot do better never has to stop.

#include "GroupSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace layout {

class GroupSolver {
public:
    GroupSolver();
    ~GroupSolver();
    GroupSolver(const GroupSolver&) = delete;
    GroupSolver& operator=(const GroupSolver&) = delete;

    bool solve(const GroupSystem&, std::span<const char> enabledRows);
    std::span<const double> values() const { return m_values; }
    std::size_t denseRows() const { return m_coreRows.size(); }
    // Whether the latest solve() found its dense block's factorisation among the kept ones.
    bool reusedFactorisation() const { return m_reused; }

private:
    struct Factorisation;
    struct Entry {
        std::uint32_t row;
        double coefficient;
    };

    void buildColumns(const GroupSystem&, std::span<const char> enabledRows);
    void determine(std::uint32_t variable, double value);
    bool solveCore(const GroupSystem&);
    Factorisation& factorise();

    std::vector<double> m_values;
    std::vector<char> m_determined;
    std::vector<std::uint32_t> m_remaining;
    std::vector<double> m_rhs;
    std::vector<double> m_scale;
    std::vector<std::uint32_t> m_columnStart;
    std::vector<Entry> m_columnEntries;
    std::vector<std::uint32_t> m_queue;
    std::vector<std::uint32_t> m_coreRows;
    std::vector<std::int32_t> m_coreIndex;
    std::vector<std::uint32_t> m_coreVariables;
    std::vector<std::uint32_t> m_candidates;
    std::vector<std::uint32_t> m_intrinsicOrder;
    std::vector<std::uint32_t> m_currentOrder;
    std::vector<double> m_coreMatrix;
    std::vector<std::unique_ptr<Factorisation>> m_factorisations;
    std::uint64_t m_useCount { 0 };
    bool m_consistent { true };
    bool m_reused { false };
};

}
