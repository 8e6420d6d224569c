// The partition of the unknowns into groups that no equation crosses, kept from one solve to
// the next. A swipe changes a few equations among hundreds that stay, so rebuilding the whole
// partition at each solve would cost a pass over every equation of the process; instead each
// change touches only the groups of the unknowns it names:
// - an equation that joins (a new one, or one rebuilt onto other unknowns) merges the groups of
//   its unknowns into the largest of them;
// - an equation that leaves is taken off its group's list, and an unknown that no equation
//   names any more leaves the group with it. Taking an equation out may cut the group in two
//   or more pieces, or in none, so the group is marked, and the next solve splits it again from
//   its own equations.
// A constant changes no unknown, so it leaves the partition alone.
//
// A group's equations are put back in activation order only when it is about to be solved, so
// that its rows reach the group solver in the order that a partition made from scratch would
// give them.

#include "LayoutEngine.h"

#include <algorithm>

namespace layout {

namespace {

    constexpr std::uint32_t none = ItemId::noIndex;

}

std::uint32_t LayoutEngine::allocateGroup()
{
    std::uint32_t index;
    if (!m_freeGroups.empty()) {
        index = m_freeGroups.back();
        m_freeGroups.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_groups.size());
        m_groups.emplace_back();
    }
    m_groups[index] = Group {};
    m_groups[index].alive = true;
    return index;
}

void LayoutEngine::releaseGroup(std::uint32_t index)
{
    m_groups[index].alive = false;
    m_freeGroups.push_back(index);
}

void LayoutEngine::appendConstraint(std::uint32_t index, std::uint32_t constraint)
{
    Group& group = m_groups[index];
    Constraint& entry = m_constraints[constraint];
    entry.group = index;
    entry.previousInGroup = group.lastConstraint;
    entry.nextInGroup = none;
    if (group.lastConstraint == none) {
        group.firstConstraint = constraint;
    } else {
        // Usually the newest equation, which keeps the list in order; a row rebuilt after a move
        // or a fixed frame is older than some.
        if (m_constraints[group.lastConstraint].sequence > entry.sequence)
            group.inOrder = false;
        m_constraints[group.lastConstraint].nextInGroup = constraint;
    }
    group.lastConstraint = constraint;
}

void LayoutEngine::joinGroup(std::uint32_t index)
{
    const Constraint& constraint = m_constraints[index];
    if (constraint.terms.empty())
        return;
    std::uint32_t target = none;
    for (const Term& term : constraint.terms) {
        std::uint32_t group = m_variableGroup[term.variable];
        if (group == none || group == target)
            continue;
        if (target == none) {
            target = group;
            continue;
        }
        std::uint32_t into = m_groups[group].size > m_groups[target].size ? group : target;
        mergeGroups(into, into == group ? target : group);
        target = into;
    }
    if (target == none)
        target = allocateGroup();
    for (const Term& term : constraint.terms) {
        m_variableGroup[term.variable] = target;
        ++m_variableUses[term.variable];
    }
    appendConstraint(target, index);
    ++m_groups[target].size;
}

void LayoutEngine::mergeGroups(std::uint32_t into, std::uint32_t from)
{
    Group& target = m_groups[into];
    Group& source = m_groups[from];
    for (std::uint32_t constraint = source.firstConstraint; constraint != none; constraint = m_constraints[constraint].nextInGroup) {
        m_constraints[constraint].group = into;
        for (const Term& term : m_constraints[constraint].terms)
            m_variableGroup[term.variable] = into;
    }
    // The smaller group's equations go after the larger one's. They stay in order when they all
    // came later, as when a new item's size joins the group that places it.
    if (source.firstConstraint != none) {
        if (target.lastConstraint == none) {
            target.firstConstraint = source.firstConstraint;
            target.inOrder = source.inOrder;
        } else {
            target.inOrder = target.inOrder && source.inOrder
                && m_constraints[target.lastConstraint].sequence < m_constraints[source.firstConstraint].sequence;
            m_constraints[target.lastConstraint].nextInGroup = source.firstConstraint;
            m_constraints[source.firstConstraint].previousInGroup = target.lastConstraint;
        }
        target.lastConstraint = source.lastConstraint;
    }
    target.size += source.size;
    // A piece that may have come apart is still apart inside the larger group.
    if (source.mayHaveSplit && !target.mayHaveSplit) {
        target.mayHaveSplit = true;
        m_markedGroups.push_back(into);
    }
    releaseGroup(from);
}

void LayoutEngine::leaveGroup(std::uint32_t index, std::span<const std::uint32_t> variables)
{
    Constraint& constraint = m_constraints[index];
    if (constraint.group == none)
        return;
    Group& group = m_groups[constraint.group];
    if (constraint.previousInGroup == none)
        group.firstConstraint = constraint.nextInGroup;
    else
        m_constraints[constraint.previousInGroup].nextInGroup = constraint.nextInGroup;
    if (constraint.nextInGroup == none)
        group.lastConstraint = constraint.previousInGroup;
    else
        m_constraints[constraint.nextInGroup].previousInGroup = constraint.previousInGroup;
    --group.size;
    for (std::uint32_t variable : variables) {
        if (--m_variableUses[variable] == 0)
            m_variableGroup[variable] = none;
    }
    if (!group.mayHaveSplit) {
        group.mayHaveSplit = true;
        m_markedGroups.push_back(constraint.group);
    }
    constraint.group = none;
    constraint.previousInGroup = none;
    constraint.nextInGroup = none;
}

std::uint32_t LayoutEngine::findRoot(std::uint32_t variable)
{
    while (m_unionParent[variable] != variable) {
        m_unionParent[variable] = m_unionParent[m_unionParent[variable]];
        variable = m_unionParent[variable];
    }
    return variable;
}

void LayoutEngine::splitMarkedGroups()
{
    if (m_markedGroups.empty())
        return;
    m_unionParent.resize(m_items.size() * 4);
    m_rootGroup.resize(m_items.size() * 4, none);
    // A mark may outlive its group (merged away, or emptied and taken again by another group),
    // and a group may be marked twice; only a live group that is still marked is split.
    for (std::size_t i = 0; i < m_markedGroups.size(); ++i) {
        std::uint32_t group = m_markedGroups[i];
        if (m_groups[group].alive && m_groups[group].mayHaveSplit)
            splitGroup(group);
    }
    m_markedGroups.clear();
}

void LayoutEngine::splitGroup(std::uint32_t index)
{
    // The pieces are found from the group's own equations alone, so nothing outside it is read
    // or written.
    Group& group = m_groups[index];
    group.mayHaveSplit = false;
    if (group.firstConstraint == none) {
        releaseGroup(index);
        return;
    }
    m_splitConstraints.clear();
    for (std::uint32_t constraint = group.firstConstraint; constraint != none; constraint = m_constraints[constraint].nextInGroup) {
        m_splitConstraints.push_back(constraint);
        for (const Term& term : m_constraints[constraint].terms)
            m_unionParent[term.variable] = term.variable;
    }
    for (std::uint32_t constraint : m_splitConstraints) {
        const std::vector<Term>& terms = m_constraints[constraint].terms;
        for (std::size_t i = 1; i < terms.size(); ++i) {
            std::uint32_t left = findRoot(terms[0].variable);
            std::uint32_t right = findRoot(terms[i].variable);
            if (left != right)
                m_unionParent[std::max(left, right)] = std::min(left, right);
        }
    }

    // Most often the group is still whole: a cell that goes leaves the router's group together.
    std::uint32_t root = findRoot(m_constraints[m_splitConstraints.front()].terms[0].variable);
    bool whole = std::all_of(m_splitConstraints.begin(), m_splitConstraints.end(),
        [&](std::uint32_t constraint) { return findRoot(m_constraints[constraint].terms[0].variable) == root; });
    if (whole)
        return;

    // Otherwise the first piece keeps the group's slot and each other piece takes a new one.
    // Equations are dealt out in the order they are listed, so a piece is in order when the
    // group was.
    bool inOrder = group.inOrder;
    m_groups[index] = Group {};
    m_groups[index].alive = true;
    m_splitRoots.clear();
    for (std::uint32_t constraint : m_splitConstraints) {
        std::uint32_t piece = findRoot(m_constraints[constraint].terms[0].variable);
        if (m_rootGroup[piece] == none) {
            m_rootGroup[piece] = piece == root ? index : allocateGroup();
            m_groups[m_rootGroup[piece]].inOrder = inOrder;
            m_splitRoots.push_back(piece);
        }
        std::uint32_t target = m_rootGroup[piece];
        appendConstraint(target, constraint);
        ++m_groups[target].size;
        for (const Term& term : m_constraints[constraint].terms)
            m_variableGroup[term.variable] = target;
    }
    for (std::uint32_t piece : m_splitRoots)
        m_rootGroup[piece] = none;
}

void LayoutEngine::putInOrder(std::uint32_t index)
{
    Group& group = m_groups[index];
    if (group.inOrder)
        return;
    m_splitConstraints.clear();
    for (std::uint32_t constraint = group.firstConstraint; constraint != none; constraint = m_constraints[constraint].nextInGroup)
        m_splitConstraints.push_back(constraint);
    std::sort(m_splitConstraints.begin(), m_splitConstraints.end(),
        [&](std::uint32_t left, std::uint32_t right) { return m_constraints[left].sequence < m_constraints[right].sequence; });
    group.firstConstraint = none;
    group.lastConstraint = none;
    group.inOrder = true;
    for (std::uint32_t constraint : m_splitConstraints)
        appendConstraint(index, constraint);
}

void LayoutEngine::queueDirtyGroups()
{
    // Every group that holds a changed unknown, in the order of their oldest equations, which is
    // the order in which a pass over all equations would come upon them.
    m_queuedGroups.clear();
    for (std::uint32_t variable : m_dirtyVariables) {
        std::uint32_t group = m_variableGroup[variable];
        if (group == none || m_groups[group].queued)
            continue;
        m_groups[group].queued = true;
        putInOrder(group);
        m_queuedGroups.push_back(group);
    }
    std::sort(m_queuedGroups.begin(), m_queuedGroups.end(), [&](std::uint32_t left, std::uint32_t right) {
        return m_constraints[m_groups[left].firstConstraint].sequence < m_constraints[m_groups[right].firstConstraint].sequence;
    });
}

void LayoutEngine::collectRows(std::uint32_t index)
{
    m_groupRows.clear();
    for (std::uint32_t constraint = m_groups[index].firstConstraint; constraint != none; constraint = m_constraints[constraint].nextInGroup)
        m_groupRows.push_back(constraint);
}

}
