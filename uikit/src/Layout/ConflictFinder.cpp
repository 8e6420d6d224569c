#include "ConflictFinder.h"

#include "Tolerance.h"

#include <Eigen/Dense>
#include <Eigen/QR>
#include <algorithm>
#include <cmath>

namespace layout {

namespace {

    void fillRow(const GroupSystem& system, std::size_t row, Eigen::Ref<Eigen::VectorXd> out)
    {
        out.setZero();
        for (const GroupTerm& term : system.terms(row))
            out(term.variable) += term.coefficient;
    }

}

void ConflictFinder::find(const GroupSystem& system)
{
    const Eigen::Index variables = static_cast<Eigen::Index>(system.variableCount());
    const std::size_t rows = system.rowCount();
    m_broken.assign(rows, 0);
    m_acceptedBefore.assign(rows, 0);
    m_accepted.clear();

    Eigen::MatrixXd basis(variables, variables);
    Eigen::VectorXd basisRhs(variables);
    Eigen::Index rank = 0;
    Eigen::VectorXd row(variables);
    for (std::uint32_t index = 0; index < rows; ++index) {
        m_acceptedBefore[index] = m_accepted.size();
        fillRow(system, index, row);
        double constant = system.constant(index);
        auto accepted = basis.leftCols(rank);
        Eigen::VectorXd coefficients = accepted.transpose() * row;
        Eigen::VectorXd rest = row - accepted * coefficients;
        Eigen::VectorXd again = accepted.transpose() * rest;
        rest -= accepted * again;
        coefficients += again;

        double restLength = rest.norm();
        double implied = coefficients.dot(basisRhs.head(rank));
        if (restLength > tolerance::rank * row.norm() && rank < variables) {
            // A new direction: the row decides something the rows before it left open. The
            // basis row's constant is what the accepted rows already imply along it, removed.
            basis.col(rank) = rest / restLength;
            basisRhs(rank) = (constant - implied) / restLength;
            ++rank;
            m_accepted.push_back(index);
            continue;
        }
        if (std::abs(constant - implied) <= tolerance::residual(std::max(std::abs(constant), std::abs(implied)))) {
            m_accepted.push_back(index);
            continue;
        }
        m_broken[index] = 1;
    }
}

std::vector<std::uint32_t> ConflictFinder::partners(const GroupSystem& system, std::uint32_t row) const
{
    // The broken row is a combination of accepted rows; a column-pivoted QR gives a basic
    // combination, which uses as few of them as the rank allows. Those are the rows it
    // contradicts: with them it cannot hold.
    const Eigen::Index variables = static_cast<Eigen::Index>(system.variableCount());
    const Eigen::Index count = static_cast<Eigen::Index>(m_acceptedBefore[row]);
    std::vector<std::uint32_t> partners;
    if (count == 0)
        return partners;
    Eigen::MatrixXd columns(variables, count);
    for (Eigen::Index j = 0; j < count; ++j)
        fillRow(system, m_accepted[static_cast<std::size_t>(j)], columns.col(j));
    Eigen::VectorXd target(variables);
    fillRow(system, row, target);

    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr;
    qr.setThreshold(tolerance::rank);
    qr.compute(columns);
    Eigen::VectorXd weights = qr.solve(target);
    double largest = weights.cwiseAbs().maxCoeff();
    for (Eigen::Index j = 0; j < count; ++j) {
        if (std::abs(weights(j)) > tolerance::rank * std::max(1.0, largest))
            partners.push_back(m_accepted[static_cast<std::size_t>(j)]);
    }
    return partners;
}

}
