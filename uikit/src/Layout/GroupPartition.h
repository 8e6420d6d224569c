#pragma once

// GroupPartition keeps the unknowns of the layout apart in groups that no equation crosses,
// from one solve to the next. It knows equations only as slot numbers with the unknowns they
// name and their activation order; what the equations say is the engine's.
//
//     GroupPartition partition;
//     partition.reserveVariables(8);
//     partition.join(0, 0, std::array<std::uint32_t, 2> { 0, 4 }); // ties unknowns 0 and 4
//     partition.join(1, 1, std::array<std::uint32_t, 1> { 5 });    // a group of its own
//     partition.join(2, 2, std::array<std::uint32_t, 2> { 4, 5 }); // merges the two
//     partition.leave(2);                                         // may have cut it again
//     partition.splitMarkedGroups();                              // so it is split here
//
// A swipe changes a few equations among hundreds that stay, so rebuilding the whole partition
// at each solve would cost a pass over every equation of the process; instead each change
// touches only the groups of the unknowns it names:
// - an equation that joins (a new one, or one rebuilt onto other unknowns) merges the groups of
//   its unknowns into the largest of them;
// - an equation that leaves is taken off its group's list, and an unknown that no equation
//   names any more leaves the group with it. Taking an equation out may cut the group in two
//   or more pieces, or in none, so the group is marked, and splitMarkedGroups splits it again
//   from its own equations.
//
// Each group lists its equations in a chain threaded through the equations' slots, so that
// groups cost no allocation and lists join in constant time. A group's equations are put back
// in activation order only when it is about to be solved (queueGroupsOf), so that its rows
// reach the solver in the order that a partition made from scratch would give them.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace layout {

class GroupPartition {
public:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    // Makes room for unknowns 0 to count - 1; the map only grows.
    void reserveVariables(std::size_t count);
    // Makes room for equations in slots 0 to count - 1, so that they join without growing it
    // one step at a time.
    void reserveEquations(std::size_t count);

    // The equation in the slot joins with the unknowns it names (an equation that names none
    // stays out of every group). sequence is its activation order. The unknowns must not be a
    // span the partition gave out: joining may move what it keeps.
    void join(std::uint32_t equation, std::uint64_t sequence, std::span<const std::uint32_t> variables);
    // The same, with the unknowns read from a row's terms through variableOf, so that they are
    // copied once, into the partition.
    template<typename Terms, typename VariableOf>
    void join(std::uint32_t equation, std::uint64_t sequence, const Terms& terms, VariableOf variableOf)
    {
        if (terms.empty())
            return;
        std::uint32_t* run = startRun(equation, sequence, terms.size());
        for (const auto& term : terms)
            *run++ = variableOf(term);
        place(equation);
    }
    // Takes the equation out of its group, if it is in one, and marks the group to be split.
    void leave(std::uint32_t equation);
    bool contains(std::uint32_t equation) const { return equation < m_members.size() && m_members[equation].group != none; }
    // What the equation named when it joined; nothing when it is in no group.
    std::span<const std::uint32_t> variables(std::uint32_t equation) const;

    // The group of an unknown, or none when no equation names it.
    std::uint32_t groupOf(std::uint32_t variable) const { return m_variableGroup[variable]; }
    std::uint32_t groupOfEquation(std::uint32_t equation) const { return contains(equation) ? m_members[equation].group : none; }

    // Splits every group that an equation left since the last call into the pieces its
    // remaining equations tie together.
    void splitMarkedGroups();
    // The groups that hold any of the unknowns, each once, in the order of their oldest
    // equations (the order in which a pass over all equations would come upon them), with their
    // equations put in activation order. Valid until the next call.
    std::span<const std::uint32_t> queueGroupsOf(std::span<const std::uint32_t> variables);
    // The equations of a group, in the order they are listed. Valid until the next call.
    std::span<const std::uint32_t> equations(std::uint32_t group);

    std::size_t liveGroups() const { return m_groups.size() - m_freeGroups.size(); }

private:
    // An equation's place in the partition: its group, its neighbours in the group's list, and
    // where the unknowns it named are kept in the pool.
    struct Member {
        std::uint32_t group { none };
        std::uint32_t previous { none };
        std::uint32_t next { none };
        std::uint32_t firstVariable { 0 };
        std::uint32_t variableCount { 0 };
        std::uint32_t runLength { 0 }; // The room the slot holds in the pool, kept when it leaves.
        std::uint64_t sequence { 0 };
    };

    struct Group {
        bool alive { false };
        bool mayHaveSplit { false }; // An equation left it since it was last split.
        bool inOrder { true }; // Its equations are listed in activation order.
        bool queued { false };
        std::uint32_t first { none };
        std::uint32_t last { none };
        std::size_t size { 0 }; // Equations listed.
    };

    // Makes room in the pool for what the equation names and gives the first place of it.
    std::uint32_t* startRun(std::uint32_t equation, std::uint64_t sequence, std::size_t count);
    // Puts the equation, whose unknowns are in the pool, in the group they make.
    void place(std::uint32_t equation);
    std::uint32_t allocateGroup();
    void releaseGroup(std::uint32_t group);
    void append(std::uint32_t group, std::uint32_t equation);
    void merge(std::uint32_t into, std::uint32_t from);
    void split(std::uint32_t group);
    void putInOrder(std::uint32_t group);
    std::uint32_t findRoot(std::uint32_t variable);
    std::span<const std::uint32_t> namedBy(const Member& member) const
    {
        return { m_variablePool.data() + member.firstVariable, member.variableCount };
    }
    void compactVariablePool();

    std::vector<Member> m_members; // Per equation slot.
    // The unknowns of every equation in a group, one run a slot, so that joining costs no
    // allocation of its own. A slot keeps its run when its equation leaves, as the next one
    // there is most often of the same shape; a run outgrown is left behind, and those are
    // dropped when they are half the pool.
    std::vector<std::uint32_t> m_variablePool;
    std::vector<std::uint32_t> m_packedPool; // What packing fills, kept for the next time.
    std::size_t m_unusedVariables { 0 };
    std::vector<Group> m_groups;
    std::vector<std::uint32_t> m_freeGroups;
    std::vector<std::uint32_t> m_variableGroup; // Per unknown: its group, or none when no equation names it.
    std::vector<std::uint32_t> m_variableUses; // Per unknown: how many equations in groups name it.
    std::vector<std::uint32_t> m_markedGroups; // Groups that may have come apart since the last split.

    // Scratch space kept between calls, so that a steady swipe allocates little.
    std::vector<std::uint32_t> m_unionParent;
    std::vector<std::uint32_t> m_rootGroup;
    std::vector<std::uint32_t> m_listed;
    std::vector<std::uint32_t> m_pieceRoots;
    std::vector<std::uint32_t> m_queued;
    std::vector<std::uint32_t> m_rows;
};

}
