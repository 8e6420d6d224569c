#pragma once

// GroupSystem is the linear system of one group of unknowns that constraints tie together, in
// the group's own numbering: the unknowns with what the later solve steps need to know of them,
// and the constraint rows in activation order, each sum(coefficient * unknown) == constant.
// The engine fills one for each group it solves and reuses it, so its storage is kept.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace layout {

struct GroupVariable {
    double current { 0 };
    std::optional<double> intrinsic;
    bool isSize { false };
    std::uint64_t order { 0 }; // Where it stands among the group's unknowns: item age, then x, y, w, h.
};

struct GroupTerm {
    std::uint32_t variable;
    double coefficient;
};

class GroupSystem {
public:
    void clear()
    {
        m_variables.clear();
        m_terms.clear();
        m_rows.clear();
    }

    std::uint32_t addVariable(const GroupVariable& variable)
    {
        m_variables.push_back(variable);
        return static_cast<std::uint32_t>(m_variables.size() - 1);
    }

    void addTerm(std::uint32_t variable, double coefficient) { m_terms.push_back({ variable, coefficient }); }
    // Closes the row made of the terms added since the previous row.
    void endRow(double constant)
    {
        std::uint32_t begin = m_rows.empty() ? 0 : m_rows.back().end;
        m_rows.push_back({ begin, static_cast<std::uint32_t>(m_terms.size()), constant });
    }

    std::size_t variableCount() const { return m_variables.size(); }
    std::size_t rowCount() const { return m_rows.size(); }
    const GroupVariable& variable(std::size_t index) const { return m_variables[index]; }
    std::span<const GroupTerm> terms(std::size_t row) const
    {
        return { m_terms.data() + m_rows[row].begin, m_terms.data() + m_rows[row].end };
    }
    double constant(std::size_t row) const { return m_rows[row].constant; }

private:
    struct Row {
        std::uint32_t begin;
        std::uint32_t end;
        double constant;
    };

    std::vector<GroupVariable> m_variables;
    std::vector<GroupTerm> m_terms;
    std::vector<Row> m_rows;
};

}
