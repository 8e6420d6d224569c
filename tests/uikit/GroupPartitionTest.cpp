// The partition of the unknowns into groups, driven directly: equations join and leave, and
// after the split the partition must be the one that a fresh partition makes from the
// equations that are left, joined in activation order: the same groups (no two pieces kept
// together, no group cut), no group left over, and the same rows in the same order when the
// groups are queued for a solve.

#include <GroupPartition.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using layout::GroupPartition;

constexpr std::uint32_t variableCount = 16;

struct Step {
    enum class Kind { Join, Leave } kind;
    std::uint32_t equation;
    std::uint64_t sequence { 0 };
    std::vector<std::uint32_t> variables {};
};

Step join(std::uint32_t equation, std::uint64_t sequence, std::vector<std::uint32_t> variables)
{
    return { Step::Kind::Join, equation, sequence, std::move(variables) };
}

Step leave(std::uint32_t equation) { return { Step::Kind::Leave, equation }; }

struct Equation {
    std::uint64_t sequence;
    std::vector<std::uint32_t> variables;
};

// Plays the steps and gives the equations that are left, by slot.
std::map<std::uint32_t, Equation> play(GroupPartition& partition, const std::vector<Step>& steps)
{
    std::map<std::uint32_t, Equation> left;
    for (const Step& step : steps) {
        if (step.kind == Step::Kind::Join) {
            partition.join(step.equation, step.sequence, step.variables);
            if (!step.variables.empty())
                left[step.equation] = { step.sequence, step.variables };
        } else {
            partition.leave(step.equation);
            left.erase(step.equation);
        }
    }
    partition.splitMarkedGroups();
    return left;
}

// Each equation with the sorted slots of the equations in its group.
std::map<std::uint32_t, std::vector<std::uint32_t>> groupsOf(GroupPartition& partition, const std::map<std::uint32_t, Equation>& equations)
{
    std::map<std::uint32_t, std::vector<std::uint32_t>> groups;
    for (const auto& [slot, equation] : equations) {
        std::span<const std::uint32_t> members = partition.equations(partition.groupOfEquation(slot));
        std::vector<std::uint32_t> sorted(members.begin(), members.end());
        std::sort(sorted.begin(), sorted.end());
        groups[slot] = sorted;
    }
    return groups;
}

// The rows of every group as a solve of all unknowns would take them.
std::vector<std::vector<std::uint32_t>> queuedRows(GroupPartition& partition)
{
    std::vector<std::uint32_t> all(variableCount);
    for (std::uint32_t i = 0; i < variableCount; ++i)
        all[i] = i;
    std::vector<std::uint32_t> groups;
    for (std::uint32_t group : partition.queueGroupsOf(all))
        groups.push_back(group);
    std::vector<std::vector<std::uint32_t>> rows;
    for (std::uint32_t group : groups) {
        std::span<const std::uint32_t> equations = partition.equations(group);
        rows.emplace_back(equations.begin(), equations.end());
    }
    return rows;
}

// The partition after the steps against a fresh one given the equations that are left.
void expectSameAsFresh(const std::vector<Step>& steps, std::size_t expectedGroups)
{
    GroupPartition kept;
    kept.reserveVariables(variableCount);
    std::map<std::uint32_t, Equation> left = play(kept, steps);

    std::vector<std::pair<std::uint32_t, Equation>> inOrder(left.begin(), left.end());
    std::sort(inOrder.begin(), inOrder.end(), [](const auto& a, const auto& b) { return a.second.sequence < b.second.sequence; });
    GroupPartition fresh;
    fresh.reserveVariables(variableCount);
    for (const auto& [slot, equation] : inOrder)
        fresh.join(slot, equation.sequence, equation.variables);

    EXPECT_EQ(kept.liveGroups(), expectedGroups);
    EXPECT_EQ(fresh.liveGroups(), expectedGroups);
    EXPECT_EQ(groupsOf(kept, left), groupsOf(fresh, left));
    for (std::uint32_t variable = 0; variable < variableCount; ++variable) {
        SCOPED_TRACE("unknown " + std::to_string(variable));
        EXPECT_EQ(kept.groupOf(variable) == GroupPartition::none, fresh.groupOf(variable) == GroupPartition::none);
    }
    for (const auto& [slot, equation] : left) {
        std::span<const std::uint32_t> named = kept.variables(slot);
        EXPECT_EQ(std::vector<std::uint32_t>(named.begin(), named.end()), equation.variables);
    }
    EXPECT_EQ(queuedRows(kept), queuedRows(fresh)) << "the rows of each group, in the order a solve takes them";
}

TEST(GroupPartitionTest, AfterEachChangeIsThePartitionAFreshOneMakes)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::size_t expectedGroups;
    } cases[] = {
        { "an equation that leaves cuts its group in two", { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), join(2, 2, { 2, 3 }), leave(1) },
            2 },
        { "an equation that leaves keeps the group whole when another still ties it",
            { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), join(2, 2, { 0, 2 }), leave(1) }, 1 },
        { "an equation that joins merges two groups", { join(0, 0, { 0, 1 }), join(1, 1, { 2, 3 }), join(2, 2, { 1, 2 }) }, 1 },
        { "an unknown named twice stays in its group until the last equation naming it leaves",
            { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), leave(0), join(3, 3, { 0, 5 }) }, 2 },
        { "a group that may have come apart merges into a larger one before the split",
            { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), join(2, 2, { 2, 3 }), join(3, 3, { 5, 6 }), join(4, 4, { 6, 7 }),
                join(5, 5, { 7, 8 }), join(6, 6, { 8, 9 }), leave(1), join(7, 7, { 3, 5 }) },
            2 },
        { "a row rebuilt onto other unknowns leaves and joins before one split",
            { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), join(2, 2, { 2, 3 }), leave(1), join(1, 1, { 3, 4 }) }, 2 },
        { "a rebuilt older row goes back to its place in activation order",
            { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), join(2, 2, { 2, 3 }), leave(0), join(0, 0, { 0, 1 }) }, 1 },
        { "an older row that joins a newer group is put in order for the solve",
            { join(0, 0, { 4, 5 }), join(5, 5, { 0, 1 }), join(6, 6, { 1, 2 }), leave(0), join(0, 0, { 2, 4 }) }, 1 },
        { "groups are queued by their oldest equations, whatever their unknowns",
            { join(0, 0, { 9, 10 }), join(1, 1, { 0, 1 }), join(2, 2, { 5 }), join(3, 3, { 10, 11 }) }, 3 },
        { "a slot taken again by a new equation", { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), leave(0), join(0, 9, { 7, 8 }) }, 2 },
        { "a group whose every equation leaves is gone", { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), leave(0), leave(1) }, 0 },
        { "an equation that names no unknown joins no group", { join(0, 0, { 0, 1 }), join(1, 1, {}) }, 1 },
        { "leaving twice, or leaving what never joined, changes nothing",
            { join(0, 0, { 0, 1 }), join(1, 1, { 1, 2 }), leave(1), leave(1), leave(4) }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsFresh(c.steps, c.expectedGroups);
    }
}

// Rows rebuilt again and again, each time naming more (an unknown may stand in a row more than
// once): the runs they outgrow are dropped and the rest packed as it goes, and each equation
// left in a group must still name what it named when it joined.
TEST(GroupPartitionTest, RowsThatOutgrowTheirRoomKeepWhatTheyName)
{
    std::vector<Step> steps;
    std::uint64_t sequence = 0;
    for (std::uint32_t link = 0; link + 1 < variableCount; ++link)
        steps.push_back(join(link, sequence++, { link, link + 1 }));
    for (std::size_t copies = 2; copies <= 6; ++copies) {
        for (std::uint32_t link = 0; link + 1 < variableCount; ++link) {
            std::vector<std::uint32_t> named;
            for (std::size_t i = 0; i < copies; ++i) {
                named.push_back(link);
                named.push_back(link + 1);
            }
            steps.push_back(leave(link));
            steps.push_back(join(link, link, named));
        }
    }
    // Every third link goes: five pieces of the chain are left, and its last unknown in none.
    for (std::uint32_t link = 2; link + 1 < variableCount; link += 3)
        steps.push_back(leave(link));
    expectSameAsFresh(steps, 5);
}

// The unknowns a group holds are those its equations name: a variable of an equation that left
// reads as in no group, and one still named by another equation keeps that equation's group.
TEST(GroupPartitionTest, AnUnknownLeavesWithTheLastEquationThatNamesIt)
{
    GroupPartition partition;
    partition.reserveVariables(4);
    partition.join(0, 0, std::vector<std::uint32_t> { 0, 1 });
    partition.join(1, 1, std::vector<std::uint32_t> { 1, 2 });
    partition.leave(0);
    EXPECT_EQ(partition.groupOf(0), GroupPartition::none);
    EXPECT_EQ(partition.groupOf(1), partition.groupOfEquation(1));
    EXPECT_EQ(partition.groupOf(2), partition.groupOfEquation(1));
    EXPECT_FALSE(partition.contains(0));
    EXPECT_TRUE(partition.variables(0).empty());
}

}
