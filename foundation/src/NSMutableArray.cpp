/*
 * Gives an array its adding and removing methods on top of NSArray's storage, a vector of
 * references, and registers them with the runtime under their selector names. A nil object or an
 * index out of range is reported as a diagnostic and leaves the array unchanged. The removing
 * methods move what they drop into a local, so that teardown of the elements starts only once the
 * vector is in its final state.
 */
#include <foundation/NSMutableArray.h>

#include <string>

Class NSMutableArray::staticClass()
{
    static Class cls = rt::ClassBuilder<NSMutableArray>("NSMutableArray", NSArray::staticClass())
                           .classMethod<static_cast<Ref<NSMutableArray> (*)()>(&NSMutableArray::array)>("array")
                           .classMethod<&NSMutableArray::arrayWithCapacity>("arrayWithCapacity:")
                           .method<&NSMutableArray::addObject>("addObject:")
                           .method<&NSMutableArray::addObjectsFromArray>("addObjectsFromArray:")
                           .method<&NSMutableArray::insertObject>("insertObject:atIndex:")
                           .method<&NSMutableArray::removeObjectAtIndex>("removeObjectAtIndex:")
                           .method<&NSMutableArray::removeObject>("removeObject:")
                           .method<&NSMutableArray::removeLastObject>("removeLastObject")
                           .method<&NSMutableArray::removeAllObjects>("removeAllObjects")
                           .method<&NSMutableArray::copy>("copy")
                           .build();
    return cls;
}

Ref<NSMutableArray> NSMutableArray::arrayWithCapacity(NSUInteger capacity)
{
    // A capacity of 4096 still reserves and 4097 does not; either way the array starts empty and
    // grows as needed.
    auto array = make<NSMutableArray>();
    // The capacity is a hint; an absurd one must not allocate.
    if (capacity <= 4096)
        array->m_objects.reserve(capacity);
    return array;
}

void NSMutableArray::addObject(Ref<Object> object)
{
    if (!object) {
        rt::reportDiagnostic("-[" + isa()->name() + " addObject:]: object cannot be nil");
        return;
    }
    m_objects.push_back(std::move(object));
}

void NSMutableArray::addObjectsFromArray(NSArray* other)
{
    if (!other)
        return;
    // A copy first: the other array may be this one.
    std::vector<Ref<Object>> objects = other->objects();
    // Inserting a vector's own range into itself is undefined, since growth invalidates the
    // iterators; with the copy, [a, b] added to itself becomes [a, b, a, b].
    m_objects.insert(m_objects.end(), objects.begin(), objects.end());
}

void NSMutableArray::insertObject(Ref<Object> object, NSUInteger index)
{
    if (!object) {
        rt::reportDiagnostic("-[" + isa()->name() + " insertObject:atIndex:]: object cannot be nil");
        return;
    }
    // An index equal to the count is allowed and appends: with three elements, 3 is accepted and 4
    // is reported.
    if (index > m_objects.size()) {
        rt::reportDiagnostic("-[" + isa()->name() + " insertObject:atIndex:]: index " + std::to_string(index) + " beyond bounds (count "
            + std::to_string(m_objects.size()) + ")");
        return;
    }
    m_objects.insert(m_objects.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

void NSMutableArray::removeObjectAtIndex(NSUInteger index)
{
    // Unlike insertion, the count itself is out of range here: with three elements 2 is the last
    // valid index, and an empty array refuses all.
    if (index >= m_objects.size()) {
        rt::reportDiagnostic("-[" + isa()->name() + " removeObjectAtIndex:]: index " + std::to_string(index) + " beyond bounds (count "
            + std::to_string(m_objects.size()) + ")");
        return;
    }
    // Keep the object alive until the array is consistent again: its teardown may look at us.
    Ref<Object> removed = std::move(m_objects[index]);
    m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
}

void NSMutableArray::removeObject(Object* object)
{
    if (!object)
        return;
    // The array may hold the last reference to the object passed in, so this one keeps it valid
    // through every comparison.
    Ref<Object> keep = object;
    std::vector<Ref<Object>> removed;
    std::vector<Ref<Object>> kept;
    // Every equal entry goes, not just the first, and the rest keep their order: removing a from
    // [a, b, a] leaves [b].
    for (auto& entry : m_objects)
        (ns::objectsEqual(object, entry.get()) ? removed : kept).push_back(std::move(entry));
    m_objects = std::move(kept);
}

void NSMutableArray::removeLastObject()
{
    if (m_objects.empty())
        return;
    Ref<Object> removed = std::move(m_objects.back());
    m_objects.pop_back();
}

void NSMutableArray::removeAllObjects()
{
    // The elements are released when this local goes out of scope, so a teardown that looks at the
    // array finds it empty.
    std::vector<Ref<Object>> removed = std::move(m_objects);
    m_objects.clear();
}

Ref<NSArray> NSMutableArray::copy() const { return make<NSArray>(m_objects); }
