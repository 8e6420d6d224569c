#include "GroupSolver.h"

#include "Tolerance.h"

#include <Eigen/Dense>
#include <Eigen/QR>
#include <algorithm>
#include <cmath>

namespace layout {

bool GroupSolver::solve(const GroupSystem& system, std::span<const char> enabledRows)
{
    const std::size_t variableCount = system.variableCount();
    const std::size_t rowCount = system.rowCount();
    m_values.assign(variableCount, 0);
    m_determined.assign(variableCount, 0);
    m_remaining.assign(rowCount, 0);
    m_rhs.assign(rowCount, 0);
    m_scale.assign(rowCount, 0);
    m_queue.clear();
    m_coreRows.clear();
    m_consistent = true;
    m_reused = false;

    buildColumns(system, enabledRows);
    for (std::uint32_t row = 0; row < rowCount; ++row) {
        if (!enabledRows[row])
            continue;
        m_remaining[row] = static_cast<std::uint32_t>(system.terms(row).size());
        m_rhs[row] = system.constant(row);
        m_scale[row] = std::abs(system.constant(row));
        if (m_remaining[row] == 1)
            m_queue.push_back(row);
    }

    // Propagation: a row with one open unknown decides it, which may leave another row with one.
    for (std::size_t head = 0; head < m_queue.size(); ++head) {
        std::uint32_t row = m_queue[head];
        if (m_remaining[row] != 1)
            continue;
        for (const GroupTerm& term : system.terms(row)) {
            if (!m_determined[term.variable]) {
                determine(term.variable, m_rhs[row] / term.coefficient);
                break;
            }
        }
    }

    for (std::uint32_t row = 0; row < rowCount; ++row) {
        if (enabledRows[row] && m_remaining[row] >= 2)
            m_coreRows.push_back(row);
    }

    m_coreIndex.assign(variableCount, -1);
    m_coreVariables.clear();
    for (std::uint32_t row : m_coreRows) {
        for (const GroupTerm& term : system.terms(row)) {
            if (!m_determined[term.variable] && m_coreIndex[term.variable] < 0) {
                m_coreIndex[term.variable] = static_cast<std::int32_t>(m_coreVariables.size());
                m_coreVariables.push_back(term.variable);
            }
        }
    }

    // Unknowns that no open row names are independent of everything: an intrinsic size decides
    // them if there is one, and otherwise they keep what they have.
    for (std::uint32_t variable = 0; variable < variableCount; ++variable) {
        if (m_determined[variable] || m_coreIndex[variable] >= 0)
            continue;
        const GroupVariable& info = system.variable(variable);
        m_values[variable] = info.intrinsic ? *info.intrinsic : info.current;
    }

    if (!m_coreRows.empty() && !solveCore(system))
        m_consistent = false;
    return m_consistent;
}

void GroupSolver::buildColumns(const GroupSystem& system, std::span<const char> enabledRows)
{
    const std::size_t variableCount = system.variableCount();
    m_columnStart.assign(variableCount + 1, 0);
    for (std::size_t row = 0; row < system.rowCount(); ++row) {
        if (!enabledRows[row])
            continue;
        for (const GroupTerm& term : system.terms(row))
            ++m_columnStart[term.variable + 1];
    }
    for (std::size_t variable = 0; variable < variableCount; ++variable)
        m_columnStart[variable + 1] += m_columnStart[variable];
    m_columnEntries.resize(m_columnStart[variableCount]);
    std::vector<std::uint32_t>& cursor = m_queue; // Free until propagation starts.
    cursor.assign(m_columnStart.begin(), m_columnStart.end() - 1);
    for (std::uint32_t row = 0; row < system.rowCount(); ++row) {
        if (!enabledRows[row])
            continue;
        for (const GroupTerm& term : system.terms(row))
            m_columnEntries[cursor[term.variable]++] = { row, term.coefficient };
    }
    m_queue.clear();
}

void GroupSolver::determine(std::uint32_t variable, double value)
{
    m_values[variable] = value;
    m_determined[variable] = 1;
    for (std::uint32_t entry = m_columnStart[variable]; entry < m_columnStart[variable + 1]; ++entry) {
        const Entry& e = m_columnEntries[entry];
        double contribution = e.coefficient * value;
        m_rhs[e.row] -= contribution;
        m_scale[e.row] = std::max(m_scale[e.row], std::abs(contribution));
        std::uint32_t left = --m_remaining[e.row];
        if (left == 1)
            m_queue.push_back(e.row);
        else if (left == 0 && std::abs(m_rhs[e.row]) > tolerance::residual(m_scale[e.row]))
            m_consistent = false;
    }
}

// One dense block as it was factorised: what decides the factorisation, and the factorisation.
struct GroupSolver::Factorisation {
    Eigen::Index rows { 0 };
    Eigen::Index columns { 0 };
    std::vector<double> matrix; // The block's coefficients, column after column.
    std::vector<std::uint32_t> intrinsicOrder; // Block columns with an intrinsic size, in the order tried.
    std::vector<std::uint32_t> currentOrder; // Every block column, in the order tried.
    // The extra rows: the column each one fixes, and whether its value is the intrinsic size
    // (otherwise the current value).
    std::vector<std::pair<Eigen::Index, bool>> fixes;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> full;
    std::uint64_t lastUse { 0 };
};

namespace {

    // A layout has a handful of groups with a dense block; a few more than that are kept, so
    // that groups solved in turn do not push each other out.
    constexpr std::size_t keptFactorisations = 16;

}

GroupSolver::GroupSolver() = default;
GroupSolver::~GroupSolver() = default;

bool GroupSolver::solveCore(const GroupSystem& system)
{
    const Eigen::Index rows = static_cast<Eigen::Index>(m_coreRows.size());
    const Eigen::Index columns = static_cast<Eigen::Index>(m_coreVariables.size());
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(rows, columns);
    Eigen::VectorXd b(rows);
    for (Eigen::Index i = 0; i < rows; ++i) {
        std::uint32_t row = m_coreRows[static_cast<std::size_t>(i)];
        for (const GroupTerm& term : system.terms(row)) {
            if (!m_determined[term.variable])
                a(i, m_coreIndex[term.variable]) += term.coefficient;
        }
        b(i) = m_rhs[row];
    }

    auto byOrder = [&](std::uint32_t left, std::uint32_t right) { return system.variable(left).order < system.variable(right).order; };
    m_candidates.clear();
    for (std::uint32_t variable : m_coreVariables) {
        if (system.variable(variable).intrinsic)
            m_candidates.push_back(variable);
    }
    std::sort(m_candidates.begin(), m_candidates.end(), byOrder);
    m_intrinsicOrder.clear();
    for (std::uint32_t variable : m_candidates)
        m_intrinsicOrder.push_back(static_cast<std::uint32_t>(m_coreIndex[variable]));

    m_candidates.assign(m_coreVariables.begin(), m_coreVariables.end());
    std::sort(m_candidates.begin(), m_candidates.end(), [&](std::uint32_t left, std::uint32_t right) {
        const GroupVariable& l = system.variable(left);
        const GroupVariable& r = system.variable(right);
        if (l.isSize != r.isSize)
            return l.isSize;
        return l.order < r.order;
    });
    m_currentOrder.clear();
    for (std::uint32_t variable : m_candidates)
        m_currentOrder.push_back(static_cast<std::uint32_t>(m_coreIndex[variable]));

    m_coreMatrix.assign(a.data(), a.data() + a.size());
    const Factorisation& factorisation = factorise();

    // The rows with the fixes form a consistent system of full column rank when the rows agree;
    // the least-squares answer is then the exact one, and otherwise it is the closest there is.
    const Eigen::Index extra = static_cast<Eigen::Index>(factorisation.fixes.size());
    Eigen::VectorXd rhs(rows + extra);
    rhs.head(rows) = b;
    for (Eigen::Index i = 0; i < extra; ++i) {
        auto [column, intrinsic] = factorisation.fixes[static_cast<std::size_t>(i)];
        const GroupVariable& info = system.variable(m_coreVariables[static_cast<std::size_t>(column)]);
        rhs(rows + i) = intrinsic ? *info.intrinsic : info.current;
    }
    Eigen::VectorXd x = factorisation.full.solve(rhs);

    bool agree = true;
    for (Eigen::Index i = 0; i < rows; ++i) {
        double terms = a.row(i).cwiseAbs().transpose().cwiseProduct(x.cwiseAbs()).maxCoeff();
        double scale = std::max({ m_scale[m_coreRows[static_cast<std::size_t>(i)]], std::abs(b(i)), terms });
        if (std::abs(a.row(i).dot(x) - b(i)) > tolerance::residual(scale))
            agree = false;
    }
    for (Eigen::Index j = 0; j < columns; ++j)
        m_values[m_coreVariables[static_cast<std::size_t>(j)]] = x(j);
    return agree;
}

GroupSolver::Factorisation& GroupSolver::factorise()
{
    const Eigen::Index rows = static_cast<Eigen::Index>(m_coreRows.size());
    const Eigen::Index columns = static_cast<Eigen::Index>(m_coreVariables.size());
    Factorisation* slot = nullptr;
    for (const std::unique_ptr<Factorisation>& kept : m_factorisations) {
        if (kept->rows == rows && kept->columns == columns && kept->matrix == m_coreMatrix && kept->intrinsicOrder == m_intrinsicOrder
            && kept->currentOrder == m_currentOrder) {
            kept->lastUse = ++m_useCount;
            m_reused = true;
            return *kept;
        }
        if (!slot || kept->lastUse < slot->lastUse)
            slot = kept.get();
    }
    if (m_factorisations.size() < keptFactorisations) {
        m_factorisations.push_back(std::make_unique<Factorisation>());
        slot = m_factorisations.back().get();
    }
    Factorisation& factorisation = *slot;
    factorisation.rows = rows;
    factorisation.columns = columns;
    factorisation.matrix = m_coreMatrix;
    factorisation.intrinsicOrder = m_intrinsicOrder;
    factorisation.currentOrder = m_currentOrder;
    factorisation.fixes.clear();
    factorisation.lastUse = ++m_useCount;
    const Eigen::Map<const Eigen::MatrixXd> a(m_coreMatrix.data(), rows, columns);

    // The directions the rows leave open are the orthogonal complement of their row space: the
    // trailing columns of Q in a column-pivoted QR of the transpose, orthonormal as they come.
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> rowSpace;
    rowSpace.setThreshold(tolerance::rank);
    rowSpace.compute(a.transpose());
    const Eigen::Index rank = rowSpace.rank();
    Eigen::MatrixXd q = rowSpace.householderQ();
    Eigen::MatrixXd open = q.rightCols(columns - rank);

    // Each extra row fixes one unknown to a value. It is independent of everything before it
    // exactly when the unknown still moves along some open direction; the open space then
    // loses that direction (a Householder reflection turns it into the first column, which is
    // dropped, and keeps the rest orthonormal). Whether a row is taken never depends on its
    // value, so only the column and where the value comes from are kept.
    auto tryFix = [&](Eigen::Index column, bool intrinsic) {
        if (open.cols() == 0)
            return;
        Eigen::VectorXd u = open.row(column).transpose();
        double length = u.norm();
        if (length <= tolerance::rank)
            return;
        Eigen::VectorXd w = u / length;
        w(0) -= 1;
        double wLength = w.norm();
        if (wLength > tolerance::rank) {
            w /= wLength;
            open -= 2 * (open * w) * w.transpose();
        }
        open = open.rightCols(open.cols() - 1).eval();
        factorisation.fixes.emplace_back(column, intrinsic);
    };
    for (std::uint32_t column : m_intrinsicOrder)
        tryFix(column, true);
    for (std::uint32_t column : m_currentOrder)
        tryFix(column, false);

    const Eigen::Index extra = static_cast<Eigen::Index>(factorisation.fixes.size());
    Eigen::MatrixXd stacked = Eigen::MatrixXd::Zero(rows + extra, columns);
    stacked.topRows(rows) = a;
    for (Eigen::Index i = 0; i < extra; ++i)
        stacked(rows + i, factorisation.fixes[static_cast<std::size_t>(i)].first) = 1;
    factorisation.full.setThreshold(tolerance::rank);
    factorisation.full.compute(stacked);
    return factorisation;
}

}
