/*
 * Equations that share unknowns, directly or through other equations, sit in one linked list, and
 * each unknown records which list it belongs to. A join stores the equation's unknowns in a shared
 * pool and merges the groups they are already in. A leave only unlinks and marks, so until
 * splitMarkedGroups runs a group may hold equations that nothing ties together any more. The order
 * is therefore joins and leaves, then splitMarkedGroups, then queueGroupsOf, then equations for
 * each queued group. Links are indices, so they survive the growth of a vector, while references
 * and spans into it may not.
 */
#include "GroupPartition.h"

#include <algorithm>

namespace layout {

// Must cover an unknown before an equation names it: place indexes both maps without a bounds
// check.
void GroupPartition::reserveVariables(std::size_t count)
{
    if (count <= m_variableGroup.size())
        return;
    m_variableGroup.resize(count, none);
    m_variableUses.resize(count, 0);
}

void GroupPartition::reserveEquations(std::size_t count)
{
    if (count <= m_members.size())
        return;
    m_members.resize(count);
    // Most rows name two to four unknowns.
    m_variablePool.reserve(count * 4);
}

std::span<const std::uint32_t> GroupPartition::variables(std::uint32_t equation) const
{
    // The span points into the pool, so a later join, which may grow or pack the pool, can
    // invalidate it.
    if (!contains(equation))
        return {};
    return namedBy(m_members[equation]);
}

// Copies the runs still in use, in slot order, into the spare vector and swaps the two. Runs are
// trimmed to what their equations name, and an empty slot loses its room, so its next join takes a
// new run.
void GroupPartition::compactVariablePool()
{
    std::vector<std::uint32_t>& pool = m_packedPool;
    pool.clear();
    for (Member& member : m_members) {
        if (member.group == none) {
            member.runLength = 0;
            continue;
        }
        // Taken before firstVariable is overwritten; it still reads the old pool, which stays
        // untouched until the swap.
        std::span<const std::uint32_t> named = namedBy(member);
        member.firstVariable = static_cast<std::uint32_t>(pool.size());
        member.runLength = member.variableCount;
        pool.insert(pool.end(), named.begin(), named.end());
    }
    m_variablePool.swap(pool);
    m_unusedVariables = 0;
}

std::uint32_t GroupPartition::allocateGroup()
{
    std::uint32_t index;
    if (!m_freeGroups.empty()) {
        index = m_freeGroups.back();
        m_freeGroups.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_groups.size());
        m_groups.emplace_back();
    }
    // Resetting the slot also clears mayHaveSplit, so a mark left by the slot's former group does
    // not cause the new one to be split.
    m_groups[index] = Group {};
    m_groups[index].alive = true;
    return index;
}

void GroupPartition::releaseGroup(std::uint32_t index)
{
    m_groups[index].alive = false;
    m_freeGroups.push_back(index);
}

// Links the equation at the tail but leaves size alone, because putInOrder relinks equations that
// are already counted. It can clear inOrder but does not set it.
void GroupPartition::append(std::uint32_t index, std::uint32_t equation)
{
    Group& group = m_groups[index];
    Member& member = m_members[equation];
    member.group = index;
    member.previous = group.last;
    member.next = none;
    if (group.last == none) {
        group.first = equation;
    } else {
        // Usually the newest equation, which keeps the list in order; a row rebuilt after a move
        // or a fixed frame is older than some.
        if (m_members[group.last].sequence > member.sequence)
            group.inOrder = false;
        m_members[group.last].next = equation;
    }
    group.last = equation;
}

void GroupPartition::join(std::uint32_t equation, std::uint64_t sequence, std::span<const std::uint32_t> variables)
{
    if (variables.empty())
        return;
    std::copy(variables.begin(), variables.end(), startRun(equation, sequence, variables.size()));
    place(equation);
}

// The slot must be in no group: its old links would be overwritten without being unhooked, and
// packing relies on the slot being skipped. A run with enough room is reused in place, even for
// fewer unknowns.
std::uint32_t* GroupPartition::startRun(std::uint32_t equation, std::uint64_t sequence, std::size_t count)
{
    if (equation >= m_members.size())
        m_members.resize(equation + 1);
    Member& member = m_members[equation];
    member.sequence = sequence;
    member.variableCount = static_cast<std::uint32_t>(count);
    if (count > member.runLength) {
        m_unusedVariables += member.runLength;
        member.runLength = 0;
        // Packs only when outgrown runs exceed both 64 entries and half the pool: 70 unused
        // entries trigger it in a pool of 130, but not in one of 150.
        if (m_unusedVariables > 64 && m_unusedVariables * 2 > m_variablePool.size())
            compactVariablePool();
        member.firstVariable = static_cast<std::uint32_t>(m_variablePool.size());
        member.runLength = static_cast<std::uint32_t>(count);
        m_variablePool.resize(m_variablePool.size() + count);
    }
    // Taken last, since both packing and resizing can move the pool's storage.
    return m_variablePool.data() + member.firstVariable;
}

// Merges as it walks the unknowns. With groups of 2, 5 and 3 equations, the first is merged into
// the second, making 7, and the third then joins that one; on a tie the current target stays.
void GroupPartition::place(std::uint32_t equation)
{
    std::span<const std::uint32_t> variables = namedBy(m_members[equation]);
    std::uint32_t target = none;
    for (std::uint32_t variable : variables) {
        std::uint32_t group = m_variableGroup[variable];
        if (group == none || group == target)
            continue;
        if (target == none) {
            target = group;
            continue;
        }
        std::uint32_t into = m_groups[group].size > m_groups[target].size ? group : target;
        merge(into, into == group ? target : group);
        target = into;
    }
    if (target == none)
        target = allocateGroup();
    // An unknown named twice is counted twice here and taken off twice in leave, so the count
    // still reaches zero correctly.
    for (std::uint32_t variable : variables) {
        m_variableGroup[variable] = target;
        ++m_variableUses[variable];
    }
    append(target, equation);
    ++m_groups[target].size;
}

// Relabels the source's equations and unknowns, then links the two chains end to end. The cost
// follows the source's size, which is why place passes the smaller group as the source. Use counts
// stay as they are, since no equation joins or leaves.
void GroupPartition::merge(std::uint32_t into, std::uint32_t from)
{
    Group& target = m_groups[into];
    Group& source = m_groups[from];
    for (std::uint32_t equation = source.first; equation != none; equation = m_members[equation].next) {
        m_members[equation].group = into;
        for (std::uint32_t variable : namedBy(m_members[equation]))
            m_variableGroup[variable] = into;
    }
    // The smaller group's equations go after the larger one's. They stay in order when they all
    // came later, as when a new item's size joins the group that places it.
    if (source.first != none) {
        if (target.last == none) {
            target.first = source.first;
            target.inOrder = source.inOrder;
        } else {
            // Comparing the two ends is enough when both lists are sorted: sequences 3, 8 followed
            // by 9, 12 stay in order, but 3, 8 followed by 5 do not.
            target.inOrder = target.inOrder && source.inOrder && m_members[target.last].sequence < m_members[source.first].sequence;
            m_members[target.last].next = source.first;
            m_members[source.first].previous = target.last;
        }
        target.last = source.last;
    }
    target.size += source.size;
    // A piece that may have come apart is still apart inside the larger group.
    if (source.mayHaveSplit && !target.mayHaveSplit) {
        target.mayHaveSplit = true;
        m_markedGroups.push_back(into);
    }
    releaseGroup(from);
}

// Removing a link cannot disorder a sorted list, so inOrder is kept. A group emptied here stays
// alive until splitMarkedGroups releases it. The slot keeps firstVariable and runLength for its
// next equation.
void GroupPartition::leave(std::uint32_t equation)
{
    if (!contains(equation))
        return;
    Member& member = m_members[equation];
    Group& group = m_groups[member.group];
    if (member.previous == none)
        group.first = member.next;
    else
        m_members[member.previous].next = member.next;
    if (member.next == none)
        group.last = member.previous;
    else
        m_members[member.next].previous = member.previous;
    --group.size;
    for (std::uint32_t variable : namedBy(member)) {
        if (--m_variableUses[variable] == 0)
            m_variableGroup[variable] = none;
    }
    if (!group.mayHaveSplit) {
        group.mayHaveSplit = true;
        m_markedGroups.push_back(member.group);
    }
    member.group = none;
    member.previous = none;
    member.next = none;
    member.variableCount = 0;
}

// Follows parents to the root, pointing each visited unknown at its grandparent on the way so that
// later searches are shorter.
std::uint32_t GroupPartition::findRoot(std::uint32_t variable)
{
    while (m_unionParent[variable] != variable) {
        m_unionParent[variable] = m_unionParent[m_unionParent[variable]];
        variable = m_unionParent[variable];
    }
    return variable;
}

void GroupPartition::splitMarkedGroups()
{
    if (m_markedGroups.empty())
        return;
    m_unionParent.resize(m_variableGroup.size());
    // Only new entries are filled with none; split resets the ones it used, so the map is clean
    // for each group.
    m_rootGroup.resize(m_variableGroup.size(), none);
    // A mark may outlive its group (merged away, or emptied and taken again by another group),
    // and a group may be marked twice; only a live group that is still marked is split.
    for (std::size_t i = 0; i < m_markedGroups.size(); ++i) {
        std::uint32_t group = m_markedGroups[i];
        if (m_groups[group].alive && m_groups[group].mayHaveSplit)
            split(group);
    }
    m_markedGroups.clear();
}

// Unites the unknowns of each equation, then gives each resulting set its own group. In the
// header's example, once equation 2 has left, unknowns 0 and 4 share root 0 while 5 is its own
// root, so equation 0 keeps the slot and equation 1 takes another.
void GroupPartition::split(std::uint32_t index)
{
    // The pieces are found from the group's own equations alone, so nothing outside it is read
    // or written.
    Group& group = m_groups[index];
    group.mayHaveSplit = false;
    if (group.first == none) {
        releaseGroup(index);
        return;
    }
    // The list is copied because append rewrites the links while the pieces are dealt out. Every
    // unknown must be its own root before the first union, as entries from earlier splits are
    // still there.
    m_listed.clear();
    for (std::uint32_t equation = group.first; equation != none; equation = m_members[equation].next) {
        m_listed.push_back(equation);
        for (std::uint32_t variable : namedBy(m_members[equation]))
            m_unionParent[variable] = variable;
    }
    for (std::uint32_t equation : m_listed) {
        std::span<const std::uint32_t> variables = namedBy(m_members[equation]);
        for (std::size_t i = 1; i < variables.size(); ++i) {
            std::uint32_t left = findRoot(variables[0]);
            std::uint32_t right = findRoot(variables[i]);
            // The lower number becomes the parent, so a piece's root is its smallest unknown,
            // whatever order the equations come in.
            if (left != right)
                m_unionParent[std::max(left, right)] = std::min(left, right);
        }
    }

    // Most often the group is still whole: a cell that goes leaves the router's group together.
    std::uint32_t root = findRoot(namedBy(m_members[m_listed.front()])[0]);
    // One unknown per equation suffices, since the loop above united all that it names. Index 0
    // exists because an equation without unknowns is never placed.
    bool whole = std::all_of(
        m_listed.begin(), m_listed.end(), [&](std::uint32_t equation) { return findRoot(namedBy(m_members[equation])[0]) == root; });
    if (whole)
        return;

    // Otherwise the first piece keeps the group's slot and each other piece takes a new one.
    // Equations are dealt out in the order they are listed, so a piece is in order when the
    // group was.
    bool inOrder = group.inOrder;
    // From here the slot is reached by index: allocateGroup may grow m_groups and leave the
    // reference above dangling, which is also why inOrder was copied first.
    m_groups[index] = Group {};
    m_groups[index].alive = true;
    m_pieceRoots.clear();
    for (std::uint32_t equation : m_listed) {
        std::uint32_t piece = findRoot(namedBy(m_members[equation])[0]);
        if (m_rootGroup[piece] == none) {
            m_rootGroup[piece] = piece == root ? index : allocateGroup();
            m_groups[m_rootGroup[piece]].inOrder = inOrder;
            m_pieceRoots.push_back(piece);
        }
        std::uint32_t target = m_rootGroup[piece];
        append(target, equation);
        ++m_groups[target].size;
        for (std::uint32_t variable : namedBy(m_members[equation]))
            m_variableGroup[variable] = target;
    }
    // Resets just the entries used, so the cost depends on the number of pieces and not on all
    // unknowns.
    for (std::uint32_t piece : m_pieceRoots)
        m_rootGroup[piece] = none;
}

void GroupPartition::putInOrder(std::uint32_t index)
{
    Group& group = m_groups[index];
    if (group.inOrder)
        return;
    m_listed.clear();
    for (std::uint32_t equation = group.first; equation != none; equation = m_members[equation].next)
        m_listed.push_back(equation);
    std::sort(m_listed.begin(), m_listed.end(),
        [&](std::uint32_t left, std::uint32_t right) { return m_members[left].sequence < m_members[right].sequence; });
    // The chain is emptied and rebuilt through append, with inOrder set beforehand because append
    // only ever clears it.
    group.first = none;
    group.last = none;
    group.inOrder = true;
    for (std::uint32_t equation : m_listed)
        append(index, equation);
}

std::span<const std::uint32_t> GroupPartition::queueGroupsOf(std::span<const std::uint32_t> variables)
{
    m_queued.clear();
    for (std::uint32_t variable : variables) {
        std::uint32_t group = m_variableGroup[variable];
        if (group == none || m_groups[group].queued)
            continue;
        // The flag keeps a group reached through several unknowns from being queued twice; it is
        // cleared below so that the next call can queue the group again.
        m_groups[group].queued = true;
        putInOrder(group);
        m_queued.push_back(group);
    }
    // Each group's first equation is its oldest, as putInOrder has already run. It exists, because
    // an unknown maps to a group only while some equation there names it.
    std::sort(m_queued.begin(), m_queued.end(), [&](std::uint32_t left, std::uint32_t right) {
        return m_members[m_groups[left].first].sequence < m_members[m_groups[right].first].sequence;
    });
    for (std::uint32_t group : m_queued)
        m_groups[group].queued = false;
    return m_queued;
}

std::span<const std::uint32_t> GroupPartition::equations(std::uint32_t group)
{
    // Copies the chain into one contiguous list. The order is that of activation if queueGroupsOf
    // has put the group in order and nothing has joined it since.
    m_rows.clear();
    for (std::uint32_t equation = m_groups[group].first; equation != none; equation = m_members[equation].next)
        m_rows.push_back(equation);
    return m_rows;
}

}
