// The engine's bookkeeping: items, constraints, handles and what each change leaves to be
// solved. The solve itself, and the equations it works on, are in LayoutEngineSolve.cpp.

#include "LayoutEngine.h"

#include "ConflictFinder.h"
#include "GroupSolver.h"
#include "GroupSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace layout {

namespace {

    // Offsets of width and height among an item's four variables, as handed to variableOf;
    // markItemDirty walks the same four from 0 to 3.
    constexpr int componentWidth = 2;
    constexpr int componentHeight = 3;

    bool isFinite(const LayoutRect& rect)
    {
        return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
    }

    bool isFinite(const LayoutInsets& insets)
    {
        return std::isfinite(insets.top) && std::isfinite(insets.left) && std::isfinite(insets.bottom) && std::isfinite(insets.right);
    }

    // A function-local static lets name() return a reference that outlives the call even when the
    // handle matches no item.
    const std::string& unknownName()
    {
        static const std::string name = "?";
        return name;
    }

}

LayoutEngine::SolveScratch::SolveScratch()
    : system(std::make_unique<GroupSystem>())
    , solver(std::make_unique<GroupSolver>())
    , conflictFinder(std::make_unique<ConflictFinder>())
{
}

// Defined here, where GroupSystem, GroupSolver and ConflictFinder are complete types, because
// unique_ptr needs that to delete them.
LayoutEngine::SolveScratch::~SolveScratch() = default;

LayoutEngine::LayoutEngine() = default;

LayoutEngine::~LayoutEngine() = default;

void LayoutEngine::setLogHandler(LogHandler handler) { m_logHandler = std::move(handler); }

void LayoutEngine::log(const std::string& line) const
{
    if (m_logHandler)
        m_logHandler(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// The const overload holds the checks; the cast back is legal because this object is not const
// here.
LayoutEngine::Item* LayoutEngine::lookup(ItemId id) { return const_cast<Item*>(static_cast<const LayoutEngine*>(this)->lookup(id)); }

// A handle matches while its slot is alive and its generation agrees. If slot 3 was handed out at
// generation 0 and then removed, it moves on to generation 1, so the old handle gives null even
// after the slot serves another item.
const LayoutEngine::Item* LayoutEngine::lookup(ItemId id) const
{
    if (!id.isValid() || id.index >= m_items.size())
        return nullptr;
    const Item& item = m_items[id.index];
    if (!item.alive || item.generation != id.generation)
        return nullptr;
    return &item;
}

LayoutEngine::Constraint* LayoutEngine::lookup(ConstraintId id)
{
    return const_cast<Constraint*>(static_cast<const LayoutEngine*>(this)->lookup(id));
}

const LayoutEngine::Constraint* LayoutEngine::lookup(ConstraintId id) const
{
    if (!id.isValid() || id.index >= m_constraints.size())
        return nullptr;
    const Constraint& constraint = m_constraints[id.index];
    if (!constraint.alive || constraint.generation != id.generation)
        return nullptr;
    return &constraint;
}

// Takes the most recently freed slot before growing the array. The generation is left as
// removeItem raised it, so old handles to the slot stay dead, while the sequence is new: age
// follows the sequence, not the index. The parent must be noIndex or a live slot, since its depth
// is read unchecked.
std::uint32_t LayoutEngine::allocateItem(std::uint32_t parent, std::string name, Kind kind)
{
    std::uint32_t index;
    if (!m_freeItems.empty()) {
        index = m_freeItems.back();
        m_freeItems.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_items.size());
        m_items.emplace_back();
        // A slot owns four variables, so 5 slots need 20 dirty flags. The flags and the partition
        // must grow with the items, because markItemDirty below writes to this slot's flags
        // without a range check.
        m_variableDirty.resize(m_items.size() * 4, 0);
        m_partition.reserveVariables(m_items.size() * 4);
    }
    Item& item = m_items[index];
    item.alive = true;
    item.kind = kind;
    item.parent = parent;
    item.depth = parent == ItemId::noIndex ? 0 : m_items[parent].depth + 1;
    item.sequence = m_nextItemSequence++;
    item.name = std::move(name);
    item.children.clear();
    item.constraints.clear();
    item.frame = {};
    item.reportedFrame = {};
    item.insets = {};
    item.intrinsicWidth.reset();
    item.intrinsicHeight.reset();
    item.mark = false;
    if (parent != ItemId::noIndex)
        m_items[parent].children.push_back(index);
    // A guide's frame comes from its parent at the next solve; for any other new item this only
    // makes the solve look at it.
    markItemDirty(index);
    m_needsSolve = true;
    return index;
}

ItemId LayoutEngine::addRoot(std::string name) { return handle(allocateItem(ItemId::noIndex, std::move(name), Kind::Free)); }

ItemId LayoutEngine::addItem(ItemId parent, std::string name)
{
    if (!lookup(parent))
        return {};
    return handle(allocateItem(parent.index, std::move(name), Kind::Free));
}

// A guide needs a live parent, since its frame is derived from it. Failure returns a default
// handle and allocates nothing.
ItemId LayoutEngine::addGuide(ItemId parent, std::string name, LayoutInsets insets)
{
    if (!lookup(parent) || !isFinite(insets))
        return {};
    std::uint32_t index = allocateItem(parent.index, std::move(name), Kind::Guide);
    // Set after the allocation, which resets the insets; the allocation has already marked the
    // item dirty.
    m_items[index].insets = insets;
    return handle(index);
}

// Appends the item and its descendants breadth first, using the output itself as the queue. Item 0
// with children 1 and 2, where 1 has child 3, gives 0, 1, 2, 3. Parents come before their
// children, which updateDepths relies on. The loop goes by index because push_back may reallocate
// the vector.
void LayoutEngine::collectSubtree(std::uint32_t item, std::vector<std::uint32_t>& out) const
{
    std::size_t begin = out.size();
    out.push_back(item);
    for (std::size_t i = begin; i < out.size(); ++i) {
        for (std::uint32_t child : m_items[out[i]].children)
            out.push_back(child);
    }
}

// Constraints go first, while the subtree's slots are still alive: deactivating one also takes it
// off the list of an item outside the subtree, which would otherwise keep the index of a freed
// constraint.
void LayoutEngine::removeItem(ItemId id)
{
    if (!lookup(id))
        return;
    std::vector<std::uint32_t> subtree;
    collectSubtree(id.index, subtree);
    for (std::uint32_t index : subtree) {
        // Iterates over a copy, because deactivateIndex erases from the item's own list.
        std::vector<std::uint32_t> constraints = m_items[index].constraints;
        for (std::uint32_t constraint : constraints) {
            if (m_constraints[constraint].alive)
                deactivateIndex(constraint);
        }
    }
    std::uint32_t parent = m_items[id.index].parent;
    if (parent != ItemId::noIndex)
        std::erase(m_items[parent].children, id.index);
    for (std::uint32_t index : subtree) {
        Item& item = m_items[index];
        item.alive = false;
        // Raising the generation is what makes existing handles to the slot fail in lookup once it
        // is reused.
        ++item.generation;
        item.children.clear();
        item.constraints.clear();
        item.name.clear();
        m_freeItems.push_back(index);
    }
    m_needsSolve = true;
}

// Moves an item with its subtree. An invalid parent handle makes it a root, whereas a
// valid-looking handle to a removed item is refused. Returns true without touching anything if the
// parent is unchanged.
bool LayoutEngine::setParent(ItemId id, ItemId parentId)
{
    Item* item = lookup(id);
    if (!item)
        return false;
    std::uint32_t newParent = ItemId::noIndex;
    if (parentId.isValid()) {
        if (!lookup(parentId))
            return false;
        // Climbs from the new parent to its root; meeting the item on the way, or at the first
        // step when it is its own new parent, means the move would close a cycle.
        for (std::uint32_t ancestor = parentId.index; ancestor != ItemId::noIndex; ancestor = m_items[ancestor].parent) {
            if (ancestor == id.index)
                return false;
        }
        newParent = parentId.index;
    } else if (item->kind == Kind::Guide) {
        return false;
    }
    if (newParent == item->parent)
        return true;

    // Marks the subtree so that the test below can tell in constant time whether both ends of a
    // constraint move together. With a card and its label moving, label to card stays and card to
    // a former sibling is deactivated.
    std::vector<std::uint32_t> subtree;
    collectSubtree(id.index, subtree);
    for (std::uint32_t index : subtree)
        m_items[index].mark = true;
    for (std::uint32_t index : subtree) {
        std::vector<std::uint32_t> constraints = m_items[index].constraints;
        for (std::uint32_t constraintIndex : constraints) {
            Constraint& constraint = m_constraints[constraintIndex];
            if (!constraint.alive)
                continue;
            bool inside = m_items[constraint.definition.firstItem.index].mark
                && (!constraint.definition.hasSecondItem() || m_items[constraint.definition.secondItem.index].mark);
            // A kept constraint is still queued, because the space it is read in can change:
            // commonAncestor reads a constraint within the moved item alone in its parent's space.
            // One that ties two moved items is met twice, and the second marking does nothing.
            if (inside)
                markConstraintDirty(constraintIndex);
            else
                deactivateIndex(constraintIndex);
        }
    }
    // The marks are borrowed for this call; one left set would make a later move take an outside
    // item for an inside one.
    for (std::uint32_t index : subtree)
        m_items[index].mark = false;

    std::uint32_t oldParent = m_items[id.index].parent;
    if (oldParent != ItemId::noIndex)
        std::erase(m_items[oldParent].children, id.index);
    m_items[id.index].parent = newParent;
    if (newParent != ItemId::noIndex)
        m_items[newParent].children.push_back(id.index);
    // Must follow the relinking, since it reads the new parent's depth. commonAncestor depends on
    // these depths being right.
    updateDepths(id.index);
    markItemDirty(id.index);
    m_needsSolve = true;
    return true;
}

// Recomputes depths from the top down: collectSubtree lists a parent before its children, so the
// parent's depth is already new when a child reads it.
void LayoutEngine::updateDepths(std::uint32_t item)
{
    std::vector<std::uint32_t> subtree;
    collectSubtree(item, subtree);
    for (std::uint32_t index : subtree) {
        std::uint32_t parent = m_items[index].parent;
        m_items[index].depth = parent == ItemId::noIndex ? 0 : m_items[parent].depth + 1;
    }
}

bool LayoutEngine::contains(ItemId id) const { return lookup(id) != nullptr; }

ItemId LayoutEngine::parent(ItemId id) const
{
    const Item* item = lookup(id);
    if (!item || item->parent == ItemId::noIndex)
        return {};
    return handle(item->parent);
}

const std::string& LayoutEngine::name(ItemId id) const
{
    const Item* item = lookup(id);
    return item ? item->name : unknownName();
}

void LayoutEngine::invalidateSubtree(std::uint32_t item)
{
    // Every equation that reads this item's frame as numbers names it or an item below it, so
    // these are the equations that change.
    std::vector<std::uint32_t> subtree;
    collectSubtree(item, subtree);
    for (std::uint32_t index : subtree) {
        for (std::uint32_t constraint : m_items[index].constraints)
            markConstraintDirty(constraint);
    }
    // Set here on behalf of the callers: setFixedFrame, clearFixedFrame and setGuideInsets do not
    // set it themselves.
    m_needsSolve = true;
}

void LayoutEngine::setFixedFrame(ItemId id, LayoutRect frame)
{
    Item* item = lookup(id);
    if (!item || item->kind == Kind::Guide)
        return;
    if (!isFinite(frame)) {
        log("Ignoring a fixed frame for " + item->name + " that is not made of finite numbers");
        return;
    }
    // The kind is compared too: a free item that already stands at this frame must still go on,
    // because becoming fixed changes how it is treated.
    if (item->kind == Kind::Fixed && item->frame == frame)
        return;
    item->kind = Kind::Fixed;
    item->frame = frame;
    invalidateSubtree(id.index);
    markItemDirty(id.index);
}

// The frame is left as it was, so the freed item starts from its last fixed position and size.
void LayoutEngine::clearFixedFrame(ItemId id)
{
    Item* item = lookup(id);
    if (!item || item->kind != Kind::Fixed)
        return;
    item->kind = Kind::Free;
    invalidateSubtree(id.index);
    markItemDirty(id.index);
}

bool LayoutEngine::hasFixedFrame(ItemId id) const
{
    const Item* item = lookup(id);
    return item && item->kind == Kind::Fixed;
}

void LayoutEngine::setGuideInsets(ItemId id, LayoutInsets insets)
{
    Item* item = lookup(id);
    if (!item || item->kind != Kind::Guide || !isFinite(insets) || item->insets == insets)
        return;
    item->insets = insets;
    invalidateSubtree(id.index);
    markItemDirty(id.index);
}

// An empty optional means no intrinsic size on that axis. One non-finite value refuses both axes.
// Constraints are not queued, since an intrinsic size is a property of the unknown and not part of
// an equation; marking the two size variables is enough.
void LayoutEngine::setIntrinsicSize(ItemId id, std::optional<double> width, std::optional<double> height)
{
    Item* item = lookup(id);
    if (!item)
        return;
    if ((width && !std::isfinite(*width)) || (height && !std::isfinite(*height))) {
        log("Ignoring an intrinsic size for " + item->name + " that is not made of finite numbers");
        return;
    }
    if (item->intrinsicWidth == width && item->intrinsicHeight == height)
        return;
    item->intrinsicWidth = width;
    item->intrinsicHeight = height;
    markVariableDirty(variableOf(id.index, componentWidth));
    markVariableDirty(variableOf(id.index, componentHeight));
    m_needsSolve = true;
}

// Applies to free items; fixed items and guides ignore it. Unlike setFixedFrame it marks the
// item's variables and leaves its constraints alone.
void LayoutEngine::setCurrentFrame(ItemId id, LayoutRect frame)
{
    Item* item = lookup(id);
    if (!item || item->kind != Kind::Free || !isFinite(frame) || item->frame == frame)
        return;
    item->frame = frame;
    markItemDirty(id.index);
    m_needsSolve = true;
}

LayoutRect LayoutEngine::frame(ItemId id) const
{
    const Item* item = lookup(id);
    return item ? item->frame : LayoutRect {};
}

// Brings both items to the same depth, then climbs in step until they meet. With depths 3 and 1,
// the first climbs two levels before the joint climb begins. If one item contains the other, the
// container is the answer; items under different roots give nullopt. Both indices must name live
// items.
std::optional<std::uint32_t> LayoutEngine::commonAncestor(std::uint32_t first, std::uint32_t second) const
{
    // An item's own attributes mean nothing in its own bounds when it is tied to itself, so a
    // constraint within one item is read in its parent's space, as any other item would see it.
    if (first == second) {
        std::uint32_t parent = m_items[first].parent;
        return parent == ItemId::noIndex ? first : parent;
    }
    while (m_items[first].depth > m_items[second].depth)
        first = m_items[first].parent;
    while (m_items[second].depth > m_items[first].depth)
        second = m_items[second].parent;
    while (first != second) {
        first = m_items[first].parent;
        second = m_items[second].parent;
        if (first == ItemId::noIndex || second == ItemId::noIndex)
            return std::nullopt;
    }
    return first;
}

// Returns nullopt when the constraint is acceptable, otherwise the text that ends activate's log
// line. The order matters: the handles are checked before commonAncestor, which indexes the items
// unchecked, and a constraint without a second item returns before that item's index is read.
std::optional<std::string> LayoutEngine::refusal(const LayoutConstraint& definition) const
{
    if (!lookup(definition.firstItem))
        return "its first item does not exist";
    if (definition.hasSecondItem() && !lookup(definition.secondItem))
        return "its second item does not exist";
    if (!std::isfinite(definition.constant) || !std::isfinite(definition.multiplier))
        return "its constant or multiplier is not a finite number";
    if (!definition.hasSecondItem())
        return isDimension(definition.firstAttribute) ? std::nullopt
                                                      : std::optional<std::string>("only a width or a height can equal a constant");
    // Width and height count as one family here, so a width may equal a multiple of a height.
    bool sameAxis = (isDimension(definition.firstAttribute) && isDimension(definition.secondAttribute))
        || (isHorizontalPosition(definition.firstAttribute) && isHorizontalPosition(definition.secondAttribute))
        || (isVerticalPosition(definition.firstAttribute) && isVerticalPosition(definition.secondAttribute));
    if (!sameAxis)
        return "its attributes do not lie on the same axis";
    // This tests whether an ancestor was found, not its index, so an ancestor in slot 0 counts.
    if (!commonAncestor(definition.firstItem.index, definition.secondItem.index))
        return "its items have no common ancestor";
    return std::nullopt;
}

ConstraintId LayoutEngine::activate(const LayoutConstraint& definition)
{
    if (auto reason = refusal(definition)) {
        log("Unable to activate constraint " + describe(definition) + ": " + *reason);
        return {};
    }
    std::uint32_t index;
    if (!m_freeConstraints.empty()) {
        index = m_freeConstraints.back();
        m_freeConstraints.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_constraints.size());
        m_constraints.emplace_back();
        // Passes the capacity rather than the size, so the amount asked for changes only when the
        // vector reallocates.
        m_partition.reserveEquations(m_constraints.capacity());
    }
    // Taken after the vector may have grown, since emplace_back can move the elements.
    Constraint& constraint = m_constraints[index];
    constraint.alive = true;
    constraint.dirty = false;
    constraint.built = false;
    constraint.broken = false;
    constraint.definition = definition;
    // The cleared dirty flag and the new sequence must be in place before markConstraintDirty,
    // which returns early on a set flag and copies the sequence into its queue.
    constraint.sequence = m_nextConstraintSequence++;
    markConstraintDirty(index);
    m_items[definition.firstItem.index].constraints.push_back(index);
    // A constraint within one item is listed once; deactivateIndex detaches it by the same
    // condition.
    if (definition.hasSecondItem() && definition.secondItem.index != definition.firstItem.index)
        m_items[definition.secondItem.index].constraints.push_back(index);
    m_needsSolve = true;
    return { index, constraint.generation };
}

// Gives one handle per definition in the same order; a refused one leaves a default handle in its
// place, so positions still match.
std::vector<ConstraintId> LayoutEngine::activate(std::span<const LayoutConstraint> definitions)
{
    std::vector<ConstraintId> ids;
    ids.reserve(definitions.size());
    for (const LayoutConstraint& definition : definitions)
        ids.push_back(activate(definition));
    return ids;
}

void LayoutEngine::detachConstraint(std::uint32_t item, std::uint32_t constraint)
{
    auto& list = m_items[item].constraints;
    auto found = std::find(list.begin(), list.end(), constraint);
    if (found != list.end())
        list.erase(found);
}

// Takes an index that must be alive. The terms are marked dirty first, because markTermsDirty
// needs both the built flag and the term list that are cleared further down.
void LayoutEngine::deactivateIndex(std::uint32_t index)
{
    Constraint& constraint = m_constraints[index];
    // The groups that this equation held together must be solved again without it, and may
    // now fall apart.
    markTermsDirty(constraint);
    m_partition.leave(index);
    // The entry in m_dirtyConstraints is not removed, so that queue may name a freed or reused
    // slot. If slot 4 was queued with sequence 7 and is reused with sequence 12, it holds both
    // entries, and the sequence tells them apart.
    constraint.dirty = false;
    detachConstraint(constraint.definition.firstItem.index, index);
    if (constraint.definition.hasSecondItem() && constraint.definition.secondItem.index != constraint.definition.firstItem.index)
        detachConstraint(constraint.definition.secondItem.index, index);
    constraint.alive = false;
    ++constraint.generation;
    constraint.built = false;
    constraint.broken = false;
    constraint.terms.clear();
    constraint.constantSources.clear();
    m_freeConstraints.push_back(index);
    m_needsSolve = true;
}

// A handle that no longer matches is ignored, so repeating a handle, here or in the list overload,
// has no further effect.
void LayoutEngine::deactivate(ConstraintId id)
{
    if (lookup(id))
        deactivateIndex(id.index);
}

void LayoutEngine::deactivate(std::span<const ConstraintId> ids)
{
    for (ConstraintId id : ids)
        deactivate(id);
}

// The handle stays valid and the constraint keeps its sequence, and so its place in activation
// order, which deactivating and activating again would lose.
void LayoutEngine::setConstant(ConstraintId id, double constant)
{
    Constraint* constraint = lookup(id);
    if (!constraint)
        return;
    if (!std::isfinite(constant)) {
        log("Ignoring a constant that is not a finite number for " + describe(constraint->definition));
        return;
    }
    if (constraint->definition.constant == constant)
        return;
    constraint->definition.constant = constant;
    markConstraintDirty(id.index);
    m_needsSolve = true;
}

bool LayoutEngine::isActive(ConstraintId id) const { return lookup(id) != nullptr; }

bool LayoutEngine::isBroken(ConstraintId id) const
{
    const Constraint* constraint = lookup(id);
    return constraint && constraint->broken;
}

std::optional<LayoutConstraint> LayoutEngine::constraint(ConstraintId id) const
{
    const Constraint* constraint = lookup(id);
    if (!constraint)
        return std::nullopt;
    return constraint->definition;
}

// Queues a constraint once until its flag is cleared. Comparing with the last entry is enough to
// notice disorder, as one descent anywhere breaks the order: after 3 and 7, adding 5 clears the
// in-order flag, and later additions here do not restore it.
void LayoutEngine::markConstraintDirty(std::uint32_t index)
{
    Constraint& constraint = m_constraints[index];
    if (constraint.dirty)
        return;
    constraint.dirty = true;
    if (!m_dirtyConstraints.empty() && m_dirtyConstraints.back().sequence > constraint.sequence)
        m_dirtyConstraintsInOrder = false;
    m_dirtyConstraints.push_back({ index, constraint.sequence });
}

// The flag keeps the list free of duplicates. It does not request a solve, so callers set
// m_needsSolve themselves or go through something that does.
void LayoutEngine::markVariableDirty(std::uint32_t variable)
{
    if (m_variableDirty[variable])
        return;
    m_variableDirty[variable] = 1;
    m_dirtyVariables.push_back(variable);
}

void LayoutEngine::markItemDirty(std::uint32_t item)
{
    for (int component = 0; component < 4; ++component)
        markVariableDirty(variableOf(item, component));
}

// A constraint that has not been built yet has no terms to mark, for example one deactivated
// straight after activation.
void LayoutEngine::markTermsDirty(const Constraint& constraint)
{
    if (!constraint.built)
        return;
    for (const Term& term : constraint.terms)
        markVariableDirty(term.variable);
}

}
