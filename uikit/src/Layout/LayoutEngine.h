#pragma once

// LayoutEngine turns required equality constraints between rectangles into frames. It knows
// nothing of views: an item is a rectangle with a parent (its superview), a name for log lines,
// and four unknowns, its frame (x, y, width, height) in its parent's bounds coordinates. The
// views layer keeps one item per view and per layout guide, mirrors the view tree with
// addItem / setParent / removeItem, and asks solve() for fresh frames before hit tests, drawing
// and snapshots.
//
//     LayoutEngine engine;
//     ItemId host = engine.addRoot("Host");
//     engine.setFixedFrame(host, { 0, 0, 390, 844 });
//     ItemId router = engine.addItem(host, "Router");
//     engine.activate({ {
//         LayoutAnchor(router, LayoutAttribute::Width).equalToConstant(300),
//         LayoutAnchor(router, LayoutAttribute::Height).equalToConstant(300),
//         LayoutAnchor(router, LayoutAttribute::CenterX).equalTo(LayoutAnchor(host, LayoutAttribute::CenterX)),
//         LayoutAnchor(router, LayoutAttribute::Bottom).equalTo(LayoutAnchor(host, LayoutAttribute::Bottom), 90),
//     } });
//     for (ItemId changed : engine.solve())
//         ...engine.frame(changed)...
//
// How a solve decides, for each group of unknowns that constraints tie together:
// 1. The constraints, in activation order. One that contradicts those before it (it adds no rank
//    but its constant disagrees) is broken: left out, with one log line naming it and the
//    constraints it contradicts. It stays active, and is tried again whenever its group is solved.
// 2. Intrinsic sizes, for the widths and heights that step 1 leaves open.
// 3. Whatever is still open keeps its current value, sizes before positions, so an ambiguous
//    layout stays where it was instead of collapsing to zero.
//
// Items whose frame is fixed (the root, views that translate their autoresizing masks) and
// layout guides (a fixed inset of the parent's bounds) have no unknowns of their own: their
// frames enter the equations as numbers. Transforms play no part.
//
// Pitfalls: frames are only current after solve(); a handle kept after its item or constraint is
// gone is simply ignored; everything runs on the main thread.

#include "GroupPartition.h"
#include "LayoutConstraint.h"
#include "LayoutTypes.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace layout {

class GroupSolver;
class ConflictFinder;
class GroupSystem;

// What the latest solve() did, for benchmarks and for tests of the incremental behaviour.
struct LayoutSolveStatistics {
    std::size_t groupsSolved { 0 };
    std::size_t rowsSolved { 0 };
    std::size_t largestGroup { 0 }; // In unknowns.
    std::size_t denseRows { 0 }; // Rows left to the dense decomposition after propagation.
    std::size_t factorisationsReused { 0 }; // Groups whose dense block was factorised before.
    std::size_t conflictSearches { 0 };
};

class LayoutEngine {
public:
    using LogHandler = std::function<void(const std::string&)>;

    LayoutEngine();
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // Receives each diagnostic line (a broken or refused constraint). Without a handler the
    // lines go to standard error.
    void setLogHandler(LogHandler);

    // Items. A root has no parent; a layout guide's frame is its parent's bounds less the insets.
    ItemId addRoot(std::string name);
    ItemId addItem(ItemId parent, std::string name);
    ItemId addGuide(ItemId parent, std::string name, LayoutInsets);
    // Removes the item and everything under it, with every constraint that names any of them.
    void removeItem(ItemId);
    // Moves the item (with its subtree) under another parent, or makes it a root when the parent
    // is not valid. Constraints that tie the subtree to items outside it are deactivated, as when
    // a view leaves its superview; those inside it are kept. Refuses (false) to make an item its
    // own descendant and to move a layout guide out of every parent.
    bool setParent(ItemId, ItemId parent);

    bool contains(ItemId) const;
    ItemId parent(ItemId) const;
    const std::string& name(ItemId) const;

    void setFixedFrame(ItemId, LayoutRect);
    void clearFixedFrame(ItemId);
    bool hasFixedFrame(ItemId) const;
    void setGuideInsets(ItemId, LayoutInsets);
    void setIntrinsicSize(ItemId, std::optional<double> width, std::optional<double> height);
    // Sets the frame that an unconstrained unknown keeps; the next solve puts back whatever the
    // constraints decide. Ignored for fixed items and guides.
    void setCurrentFrame(ItemId, LayoutRect);
    LayoutRect frame(ItemId) const;

    // Constraints. A constraint that cannot be expressed (stale items, mixed axes, a position
    // equal to a constant, items without a common ancestor, a constant that is not finite) is
    // refused with one log line and gets a handle that is not valid.
    ConstraintId activate(const LayoutConstraint&);
    std::vector<ConstraintId> activate(std::span<const LayoutConstraint>);
    void deactivate(ConstraintId);
    void deactivate(std::span<const ConstraintId>);
    void setConstant(ConstraintId, double);
    bool isActive(ConstraintId) const;
    // True while the latest solve of its group left the constraint out.
    bool isBroken(ConstraintId) const;
    std::optional<LayoutConstraint> constraint(ConstraintId) const;
    // "<Card.bottom == Router.top - 32>", the form that log lines use.
    std::string describe(const LayoutConstraint&) const;

    bool needsSolve() const { return m_needsSolve; }
    // Solves every group touched since the previous solve and gives the items whose frames
    // changed, parents before children.
    std::vector<ItemId> solve();
    const LayoutSolveStatistics& lastSolveStatistics() const { return m_statistics; }

private:
    enum class Kind : std::uint8_t { Free, Fixed, Guide };

    struct Term {
        std::uint32_t variable;
        double coefficient;
    };

    struct Item {
        std::uint32_t generation { 0 };
        bool alive { false };
        Kind kind { Kind::Free };
        std::uint32_t parent { ItemId::noIndex };
        std::uint32_t depth { 0 };
        std::uint64_t sequence { 0 };
        std::string name;
        std::vector<std::uint32_t> children;
        std::vector<std::uint32_t> constraints;
        LayoutRect frame;
        LayoutRect reportedFrame;
        LayoutInsets insets;
        std::optional<double> intrinsicWidth;
        std::optional<double> intrinsicHeight;
        bool mark { false };
    };

    // One active constraint and its equation, sum(coefficient * unknown) == rhs, rebuilt
    // whenever the items it depends on change shape.
    struct Constraint {
        std::uint32_t generation { 0 };
        bool alive { false };
        bool dirty { true };
        bool built { false };
        bool broken { false };
        LayoutConstraint definition;
        std::uint64_t sequence { 0 }; // Activation order: later activations have larger numbers.
        std::vector<Term> terms;
        double rhs { 0 };
        double scale { 0 }; // Largest number folded into rhs, for the tolerance.
        std::vector<std::uint32_t> constantSources; // Fixed items and guides that gave numbers.
    };

    // A constraint that needs its row rebuilt, as it was when it was marked: a slot that has been
    // deactivated (and perhaps taken by another constraint) since then no longer has this
    // sequence number.
    struct DirtyConstraint {
        std::uint32_t index;
        std::uint64_t sequence;
    };

    static std::uint32_t variableOf(std::uint32_t item, int component) { return item * 4 + static_cast<std::uint32_t>(component); }

    Item* lookup(ItemId);
    const Item* lookup(ItemId) const;
    Constraint* lookup(ConstraintId);
    const Constraint* lookup(ConstraintId) const;
    ItemId handle(std::uint32_t index) const { return { index, m_items[index].generation }; }

    std::uint32_t allocateItem(std::uint32_t parent, std::string name, Kind);
    std::optional<std::uint32_t> commonAncestor(std::uint32_t, std::uint32_t) const;
    std::optional<std::string> refusal(const LayoutConstraint&) const;
    void deactivateIndex(std::uint32_t constraint);
    void detachConstraint(std::uint32_t item, std::uint32_t constraint);
    void collectSubtree(std::uint32_t item, std::vector<std::uint32_t>& out) const;
    void invalidateSubtree(std::uint32_t item);
    void updateDepths(std::uint32_t item);
    void markItemDirty(std::uint32_t item);
    void markVariableDirty(std::uint32_t variable);
    void markTermsDirty(const Constraint&);
    void log(const std::string&) const;

    void buildRow(Constraint&);
    void addAttribute(Constraint&, std::uint32_t item, LayoutAttribute, std::uint32_t ancestor, double scale);
    void addComponent(Constraint&, std::uint32_t item, int component, double scale);
    std::string describeBreak(const Constraint&, std::span<const std::uint32_t> partners) const;

    void markConstraintDirty(std::uint32_t constraint);
    void rebuildDirtyRows();
    // Puts the constraint in the group of the unknowns its row now names.
    void joinGroup(std::uint32_t constraint);

    void solveGroup(std::span<const std::uint32_t> constraints, std::span<const std::uint32_t> extraVariables);
    std::vector<ItemId> collectChangedFrames();

    std::vector<Item> m_items;
    std::vector<std::uint32_t> m_freeItems;
    std::vector<Constraint> m_constraints;
    std::vector<std::uint32_t> m_freeConstraints;
    std::vector<DirtyConstraint> m_dirtyConstraints;
    bool m_dirtyConstraintsInOrder { true };
    std::uint64_t m_nextItemSequence { 0 };
    std::uint64_t m_nextConstraintSequence { 0 };

    // Equations that tie unknowns together, directly or through others, kept between solves
    // and following each change; a constraint's slot is its equation's slot there.
    GroupPartition m_partition;

    std::vector<char> m_variableDirty;
    std::vector<std::uint32_t> m_dirtyVariables;
    std::vector<std::uint32_t> m_solvedVariables;
    bool m_needsSolve { false };

    LogHandler m_logHandler;
    LayoutSolveStatistics m_statistics;

    // What a solve works in, kept between solves so that a steady swipe allocates little: the
    // group's system of equations and the solvers that read it, each unknown's index in the
    // system (none outside a solve), the unknowns in system order, the rows taken, and the
    // items whose frames may have changed.
    struct SolveScratch {
        SolveScratch();
        ~SolveScratch();
        std::unique_ptr<GroupSystem> system;
        std::unique_ptr<GroupSolver> solver;
        std::unique_ptr<ConflictFinder> conflictFinder;
        std::vector<std::uint32_t> localIndex;
        std::vector<std::uint32_t> groupVariables;
        std::vector<char> enabledRows;
        std::vector<std::uint32_t> candidates;
    };
    SolveScratch m_scratch;
};

}
