// The solve: each constraint as a linear equation over the free items' frames, the equations
// split into groups that share no unknown, and each group touched since the last solve handed
// to the group solver (and to the conflict finder when its rows disagree).

#include "ConflictFinder.h"
#include "GroupSolver.h"
#include "GroupSystem.h"
#include "LayoutEngine.h"
#include "Tolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace layout {

namespace {

    // An unknown's number is its item index times 4 plus one of these, so number 14 is the width
    // of item 3. The two sizes must stay last, since solveGroup recognises a size by which >=
    // componentWidth.
    constexpr int componentX = 0;
    constexpr int componentY = 1;
    constexpr int componentWidth = 2;
    constexpr int componentHeight = 3;
    // In the scratch table of local numbers, marks an unknown that the group being loaded has not
    // met yet.
    constexpr std::uint32_t none = ItemId::noIndex;

    double& component(LayoutRect& rect, int which)
    {
        switch (which) {
        case componentX:
            return rect.x;
        case componentY:
            return rect.y;
        case componentWidth:
            return rect.width;
        default:
            return rect.height;
        }
    }

    // The cast only lends the rect to the overload above; the result is returned by value, so
    // nothing is written through it.
    double component(const LayoutRect& rect, int which) { return component(const_cast<LayoutRect&>(rect), which); }

    // The allowance is relative to the right-hand value but at least 1e-9: against 5000 it is
    // 5e-6, against 0.2 it stays 1e-9.
    bool nearlyEqual(const LayoutRect& left, const LayoutRect& right)
    {
        auto close = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
        return close(left.x, right.x) && close(left.y, right.y) && close(left.width, right.width) && close(left.height, right.height);
    }

    std::string formatNumber(double value)
    {
        // Six significant digits fit easily in 32 bytes. The test against 0 also catches negative
        // zero, which would otherwise print as "-0".
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", value == 0 ? 0.0 : value);
        return buffer;
    }

}

// Adds scale times one component to the left side of the row. An unknown becomes a term, while a
// known number goes to the right side with its sign turned. The same unknown may be pushed more
// than once; buildRow merges the repeats.
void LayoutEngine::addComponent(Constraint& constraint, std::uint32_t index, int which, double scale)
{
    const Item& item = m_items[index];
    switch (item.kind) {
    case Kind::Free:
        constraint.terms.push_back({ variableOf(index, which), scale });
        return;
    case Kind::Fixed: {
        // A fixed width of 320 taken with scale -0.5 gives -160, so rhs grows by 160.
        double number = scale * component(item.frame, which);
        constraint.rhs -= number;
        // Remembers the largest number that went into the row, because the disagreement forgiven
        // as rounding grows with it.
        constraint.scale = std::max(constraint.scale, std::abs(number));
        // Kept so that describeBreak can name the frames behind a row that has no other constraint
        // to blame.
        constraint.constantSources.push_back(index);
        return;
    }
    case Kind::Guide: {
        // A guide is its parent's bounds less the insets: its origin is a number, its size
        // is the parent's size less two insets.
        constraint.constantSources.push_back(index);
        double number = 0;
        switch (which) {
        case componentX:
            number = scale * item.insets.left;
            break;
        case componentY:
            number = scale * item.insets.top;
            break;
        case componentWidth:
            number = -scale * (item.insets.left + item.insets.right);
            // The recursion lets the parent decide whether its size is a number or an unknown.
            // With insets of 16 on both sides and a fixed parent 320 wide, rhs changes by -320 and
            // +32, that is by -288, the guide's width moved across.
            addComponent(constraint, item.parent, componentWidth, scale);
            break;
        default:
            number = -scale * (item.insets.top + item.insets.bottom);
            addComponent(constraint, item.parent, componentHeight, scale);
            break;
        }
        constraint.rhs -= number;
        constraint.scale = std::max(constraint.scale, std::abs(number));
        return;
    }
    }
}

// Writes one attribute as a sum of components measured in the ancestor's bounds. For a view C
// inside B inside A, the trailing edge of C seen from A is C.x + B.x + C.width. The ancestor must
// be the item itself or lie on its parent chain, or the walk upwards would not stop at it.
void LayoutEngine::addAttribute(
    Constraint& constraint, std::uint32_t index, LayoutAttribute attribute, std::uint32_t ancestor, double scale)
{
    // In the common ancestor's bounds, the ancestor itself spans from 0 to its size; any other
    // item stands at the sum of the origins on the way down to it.
    bool own = index == ancestor;
    auto addOffset = [&](int which) {
        if (own)
            return;
        for (std::uint32_t step = index; step != ancestor; step = m_items[step].parent)
            addComponent(constraint, step, which, scale);
    };
    switch (attribute) {
    // Sizes are the same in whichever coordinates they are measured, so they need no offset.
    case LayoutAttribute::Width:
        addComponent(constraint, index, componentWidth, scale);
        break;
    case LayoutAttribute::Height:
        addComponent(constraint, index, componentHeight, scale);
        break;
    case LayoutAttribute::Leading:
        addOffset(componentX);
        break;
    case LayoutAttribute::Top:
        addOffset(componentY);
        break;
    case LayoutAttribute::Trailing:
        addOffset(componentX);
        addComponent(constraint, index, componentWidth, scale);
        break;
    case LayoutAttribute::Bottom:
        addOffset(componentY);
        addComponent(constraint, index, componentHeight, scale);
        break;
    case LayoutAttribute::CenterX:
        addOffset(componentX);
        // The centre is the origin plus half the size. On a second item with multiplier 2 the
        // scale arrives as -2, so the width enters with -1.
        addComponent(constraint, index, componentWidth, 0.5 * scale);
        break;
    case LayoutAttribute::CenterY:
        addOffset(componentY);
        addComponent(constraint, index, componentHeight, 0.5 * scale);
        break;
    }
}

// Rebuilds the row from its definition alone. Take child.trailing == parent.trailing - 16 with a
// fixed parent 320 wide: the parent is the common ancestor, the child adds x and width, and rhs
// goes from -16 to 304. The row reads x + width == 304, with scale 320.
void LayoutEngine::buildRow(Constraint& constraint)
{
    // first == multiplier * second + constant, as sum(terms) == rhs with the numbers moved over.
    const LayoutConstraint& definition = constraint.definition;
    // addComponent only appends and accumulates, so leftovers of an earlier build would be counted
    // a second time.
    constraint.terms.clear();
    constraint.constantSources.clear();
    constraint.rhs = definition.constant;
    constraint.scale = std::abs(definition.constant);
    std::uint32_t first = definition.firstItem.index;
    if (!definition.hasSecondItem()) {
        // The item stands as its own ancestor here, so no origins enter the row and a size
        // constraint has just that size as its unknown.
        addAttribute(constraint, first, definition.firstAttribute, first, 1);
    } else {
        std::uint32_t second = definition.secondItem.index;
        // Activation and reparenting keep both items in one tree, so there is an ancestor.
        std::uint32_t ancestor = commonAncestor(first, second).value_or(first);
        addAttribute(constraint, first, definition.firstAttribute, ancestor, 1);
        // The second side moves to the left of the equation, hence the minus sign.
        addAttribute(constraint, second, definition.secondAttribute, ancestor, -definition.multiplier);
    }

    auto& terms = constraint.terms;
    // Sorting brings repeats of an unknown together for the merge below, and gives the terms a
    // fixed order, which the position by position comparison in rebuildDirtyRows relies on.
    std::sort(terms.begin(), terms.end(), [](const Term& left, const Term& right) { return left.variable < right.variable; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < terms.size();) {
        Term merged = terms[i];
        for (++i; i < terms.size() && terms[i].variable == merged.variable; ++i)
            merged.coefficient += terms[i].coefficient;
        // Opposite terms can cancel. A guide set as wide as its own free parent contributes +1 and
        // -1 for the parent's width, which leaves no term, only the demand that the insets add up
        // to 0. The write position never passes the read position, so merging in place is fine.
        if (std::abs(merged.coefficient) > tolerance::coefficient)
            terms[out++] = merged;
    }
    terms.resize(out);
    // An item can supply several numbers to one row; the message should name it once.
    std::sort(constraint.constantSources.begin(), constraint.constantSources.end());
    constraint.constantSources.erase(
        std::unique(constraint.constantSources.begin(), constraint.constantSources.end()), constraint.constantSources.end());
    constraint.built = true;
    // Also makes rebuildDirtyRows pass over a second entry for the same constraint.
    constraint.dirty = false;
}

std::string LayoutEngine::describe(const LayoutConstraint& definition) const
{
    std::string text = "<" + name(definition.firstItem) + "." + attributeName(definition.firstAttribute) + " == ";
    if (!definition.hasSecondItem())
        return text + formatNumber(definition.constant) + ">";
    if (definition.multiplier != 1)
        text += formatNumber(definition.multiplier) + " * ";
    text += name(definition.secondItem) + "." + attributeName(definition.secondAttribute);
    // The sign is written apart from the number, so -8 reads " - 8". A zero constant is left out
    // here, but a constraint with no second item prints it, since it is the whole right side.
    if (definition.constant > 0)
        text += " + " + formatNumber(definition.constant);
    else if (definition.constant < 0)
        text += " - " + formatNumber(-definition.constant);
    return text + ">";
}

// The partners are indices into m_constraints, not rows of a group. They take precedence over the
// fixed frames, which are named only when no other constraint is involved.
std::string LayoutEngine::describeBreak(const Constraint& constraint, std::span<const std::uint32_t> partners) const
{
    std::string text = "Unable to simultaneously satisfy constraints: breaking " + describe(constraint.definition) + " (";
    if (!partners.empty()) {
        text += "conflicts with ";
        for (std::size_t i = 0; i < partners.size(); ++i)
            text += (i ? ", " : "") + describe(m_constraints[partners[i]].definition);
    } else if (!constraint.constantSources.empty()) {
        text += constraint.constantSources.size() == 1 ? "conflicts with the fixed frame of " : "conflicts with the fixed frames of ";
        for (std::size_t i = 0; i < constraint.constantSources.size(); ++i)
            text += (i ? ", " : "") + m_items[constraint.constantSources[i]].name;
    } else {
        text += "it can never hold";
    }
    return text + ")";
}

void LayoutEngine::rebuildDirtyRows()
{
    // In activation order, as everything that a solve logs is.
    if (!m_dirtyConstraintsInOrder) {
        // Sorts by the sequence stored in the entry, not the slot's current one, since the slot
        // may meanwhile hold a newer constraint.
        std::sort(m_dirtyConstraints.begin(), m_dirtyConstraints.end(),
            [](const DirtyConstraint& left, const DirtyConstraint& right) { return left.sequence < right.sequence; });
        m_dirtyConstraintsInOrder = true;
    }
    for (const DirtyConstraint& dirty : m_dirtyConstraints) {
        std::uint32_t index = dirty.index;
        Constraint& constraint = m_constraints[index];
        // Skips an entry whose constraint is gone, whose slot was taken over by another, or whose
        // row was already rebuilt through an earlier entry.
        if (!constraint.alive || constraint.sequence != dirty.sequence || !constraint.dirty)
            continue;
        // Marked on both sides of the rebuild: an unknown that drops out of the row needs solving
        // again just as one that enters it.
        markTermsDirty(constraint);
        buildRow(constraint);
        markTermsDirty(constraint);

        // A new constant keeps the unknowns, and with them the group; anything else that
        // rebuilds the row may have changed which unknowns it ties together.
        std::span<const std::uint32_t> previous = m_partition.variables(index);
        bool sameVariables = constraint.terms.size() == previous.size()
            && std::equal(constraint.terms.begin(), constraint.terms.end(), previous.begin(),
                [](const Term& term, std::uint32_t variable) { return term.variable == variable; });
        // Leaving comes before joining, so the partition does not keep the old unknowns. A changed
        // multiplier usually leaves the same unknowns, and then the membership stays.
        if (m_partition.contains(index) && !sameVariables)
            m_partition.leave(index);
        if (!m_partition.contains(index))
            joinGroup(index);

        if (constraint.terms.empty()) {
            // Only numbers are left: fixed frames and guides alone decide whether it holds.
            bool broken = std::abs(constraint.rhs) > tolerance::residual(constraint.scale);
            // Logged only when the row turns from holding to broken, so a lasting contradiction is
            // not repeated at later solves.
            if (broken && !constraint.broken)
                log(describeBreak(constraint, {}));
            constraint.broken = broken;
        }
    }
    m_dirtyConstraints.clear();
}

void LayoutEngine::joinGroup(std::uint32_t index)
{
    const Constraint& constraint = m_constraints[index];
    m_partition.join(index, constraint.sequence, constraint.terms, [](const Term& term) { return term.variable; });
}

// Returns the items whose frames changed, parents before children. The steps depend on their
// order: rows must be current before groups are split, and groups must be split before the touched
// ones are queued.
std::vector<ItemId> LayoutEngine::solve()
{
    m_statistics = {};
    if (!m_needsSolve)
        return {};
    m_needsSolve = false;

    rebuildDirtyRows();
    m_partition.splitMarkedGroups();
    // Only new slots are filled with none here; the old ones are back at none because solveGroup
    // resets what it used.
    m_scratch.localIndex.resize(m_items.size() * 4, none);
    for (std::uint32_t group : m_partition.queueGroupsOf(m_dirtyVariables))
        solveGroup(m_partition.equations(group), {});
    // An intrinsic size counts even for an unknown that no constraint names: such an unknown is
    // a group of its own.
    for (std::uint32_t variable : m_dirtyVariables) {
        const Item& item = m_items[variable / 4];
        int which = static_cast<int>(variable % 4);
        // Unknowns that belong to a group were solved in the loop above.
        if (!item.alive || item.kind != Kind::Free || m_partition.groupOf(variable) != GroupPartition::none)
            continue;
        if ((which == componentWidth && item.intrinsicWidth) || (which == componentHeight && item.intrinsicHeight))
            solveGroup({}, std::span<const std::uint32_t>(&variable, 1));
    }

    // Must run before the lists below are cleared, as it takes its candidates from them.
    std::vector<ItemId> changed = collectChangedFrames();
    for (std::uint32_t variable : m_dirtyVariables)
        m_variableDirty[variable] = 0;
    m_dirtyVariables.clear();
    m_solvedVariables.clear();
    return changed;
}

// Loads one group into the scratch system, solves it, sets aside broken rows if the rows disagree,
// and writes the values into the item frames. It is called with constraints, or with a lone
// unknown that has only an intrinsic size.
void LayoutEngine::solveGroup(std::span<const std::uint32_t> constraints, std::span<const std::uint32_t> extraVariables)
{
    GroupSystem& system = *m_scratch.system;
    GroupSolver& solver = *m_scratch.solver;
    ConflictFinder& conflictFinder = *m_scratch.conflictFinder;
    std::vector<std::uint32_t>& localIndex = m_scratch.localIndex;
    std::vector<std::uint32_t>& groupVariables = m_scratch.groupVariables;
    std::vector<char>& enabledRows = m_scratch.enabledRows;
    system.clear();
    groupVariables.clear();
    // Numbers the unknowns 0, 1, 2 in the order they are first met. groupVariables holds the way
    // back, so values[i] belongs to groupVariables[i].
    auto local = [&](std::uint32_t variable) {
        if (localIndex[variable] == none) {
            const Item& item = m_items[variable / 4];
            int which = static_cast<int>(variable % 4);
            GroupVariable info;
            info.current = component(item.frame, which);
            if (which == componentWidth)
                info.intrinsic = item.intrinsicWidth;
            else if (which == componentHeight)
                info.intrinsic = item.intrinsicHeight;
            info.isSize = which >= componentWidth;
            // Based on the item's sequence rather than its slot, so reuse of a slot does not alter
            // the order. An item with sequence 5 has 22 for its width.
            info.order = item.sequence * 4 + static_cast<std::uint64_t>(which);
            localIndex[variable] = system.addVariable(info);
            groupVariables.push_back(variable);
        }
        return localIndex[variable];
    };
    // Rows are added in the order of the span, so a row number is also a position in constraints.
    // The enabled flags and the partners below depend on that.
    for (std::uint32_t index : constraints) {
        const Constraint& constraint = m_constraints[index];
        for (const Term& term : constraint.terms)
            system.addTerm(local(term.variable), term.coefficient);
        system.endRow(constraint.rhs);
    }
    for (std::uint32_t variable : extraVariables)
        local(variable);

    enabledRows.assign(constraints.size(), 1);
    bool agreed = solver.solve(system, enabledRows);
    // Asked before the second solve below, so it speaks of the first attempt.
    if (solver.reusedFactorisation())
        ++m_statistics.factorisationsReused;
    if (!agreed) {
        ++m_statistics.conflictSearches;
        conflictFinder.find(system);
        for (std::size_t row = 0; row < constraints.size(); ++row)
            enabledRows[row] = !conflictFinder.isBroken(row);
        // Solves again without the broken rows, so the values read below come from a set that
        // leaves them out.
        solver.solve(system, enabledRows);
    }

    std::span<const double> values = solver.values();
    for (std::size_t i = 0; i < groupVariables.size(); ++i) {
        std::uint32_t variable = groupVariables[i];
        component(m_items[variable / 4].frame, static_cast<int>(variable % 4)) = values[i];
        m_solvedVariables.push_back(variable);
        // Without this reset, the next solve that meets the unknown would take the stale number
        // and never add it to its system.
        localIndex[variable] = none;
    }

    std::vector<std::uint32_t> partners;
    for (std::size_t row = 0; row < constraints.size(); ++row) {
        Constraint& constraint = m_constraints[constraints[row]];
        bool broken = !enabledRows[row];
        if (broken && !constraint.broken) {
            partners.clear();
            // The finder answers in rows, which are turned into constraint indices for the
            // message. A row is disabled only after the finder has run for this group, so its
            // answers are about this system.
            for (std::uint32_t partner : conflictFinder.partners(system, static_cast<std::uint32_t>(row)))
                partners.push_back(constraints[partner]);
            log(describeBreak(constraint, partners));
        }
        // A constraint that holds again is cleared here, and a later break is logged anew.
        constraint.broken = broken;
    }

    ++m_statistics.groupsSolved;
    m_statistics.rowsSolved += constraints.size();
    m_statistics.largestGroup = std::max(m_statistics.largestGroup, groupVariables.size());
    m_statistics.denseRows += solver.denseRows();
}

// Gathers the touched items, brings guides up to date, and reports the frames that differ from
// those last reported.
std::vector<ItemId> LayoutEngine::collectChangedFrames()
{
    std::vector<std::uint32_t>& candidates = m_scratch.candidates;
    candidates.clear();
    auto consider = [&](std::uint32_t index) {
        Item& item = m_items[index];
        // The mark keeps an item from being listed twice; the last loop takes it off again.
        if (item.alive && !item.mark) {
            item.mark = true;
            candidates.push_back(index);
        }
    };
    // Both lists are needed: a dirty entry may belong to an item that no group solved, and solving
    // a group also covers unknowns that were not dirty.
    for (std::uint32_t variable : m_dirtyVariables)
        consider(variable / 4);
    for (std::uint32_t variable : m_solvedVariables)
        consider(variable / 4);
    // Guides follow their parents' sizes, whatever changed them.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // The list grows while it is walked, so it is indexed rather than iterated, and the guides
        // it gains are visited too.
        for (std::uint32_t child : m_items[candidates[i]].children) {
            if (m_items[child].kind == Kind::Guide)
                consider(child);
        }
    }
    // Parents come first because a guide below reads its parent's frame, which must by then have
    // its final value, including a return to the reported one.
    std::sort(candidates.begin(), candidates.end(), [&](std::uint32_t left, std::uint32_t right) {
        const Item& l = m_items[left];
        const Item& r = m_items[right];
        return l.depth != r.depth ? l.depth < r.depth : l.sequence < r.sequence;
    });

    std::vector<ItemId> changed;
    for (std::uint32_t index : candidates) {
        Item& item = m_items[index];
        item.mark = false;
        if (item.kind == Kind::Guide) {
            const LayoutRect& bounds = m_items[item.parent].frame;
            // A parent of 320 by 480 with insets of 20 at the top and 16 left and right gives a
            // guide at (16, 20), 288 wide and 460 high.
            item.frame = { item.insets.left, item.insets.top, bounds.width - item.insets.left - item.insets.right,
                bounds.height - item.insets.top - item.insets.bottom };
        }
        // Solving the same equations again may land a rounding error away from the previous
        // answer; that is no change, and keeping the reported value keeps frames steady.
        if (nearlyEqual(item.frame, item.reportedFrame)) {
            // A fixed frame is input that rows are built from, so it keeps the exact numbers it
            // was given.
            if (item.kind == Kind::Free)
                item.frame = item.reportedFrame;
            continue;
        }
        item.reportedFrame = item.frame;
        changed.push_back(handle(index));
    }
    return changed;
}

}
