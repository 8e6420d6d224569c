/*
 * Keeps an ordered list of strong object references and offers it both to C++ callers and to
 * message sends through the selector table. The constructor drops nulls from the list it receives,
 * so indexes refer to a list without holes. Search, equality and description go through the ns
 * helpers, which ask the elements by message. NSMutableArray changes the same m_objects vector in
 * place, so enumeration walks a snapshot, and copy can return the receiver only for the fixed
 * array.
 */
#include <foundation/NSArray.h>
#include <foundation/NSMutableArray.h>
#include <foundation/NSString.h>

#include <string>

// The local static is built on the first call and returned by later ones. Building it asks
// NSObject for its class first, so the superclass exists before the subclass.
Class NSArray::staticClass()
{
    static Class cls = rt::ClassBuilder<NSArray>("NSArray", NSObject::staticClass())
                           .classMethod<static_cast<Ref<NSArray> (*)()>(&NSArray::array)>("array")
                           .classMethod<&NSArray::arrayWithArray>("arrayWithArray:")
                           .method<&NSArray::count>("count")
                           .method<&NSArray::objectAtIndex>("objectAtIndex:")
                           .method<&NSArray::firstObject>("firstObject")
                           .method<&NSArray::lastObject>("lastObject")
                           .method<&NSArray::containsObject>("containsObject:")
                           .method<&NSArray::indexOfObject>("indexOfObject:")
                           .method<&NSArray::enumerateObjectsUsingBlock>("enumerateObjectsUsingBlock:")
                           .method<&NSArray::copy>("copy")
                           .method<&NSArray::mutableCopy>("mutableCopy")
                           .method<&NSArray::description>("description")
                           .method<&NSArray::isEqual>("isEqual:")
                           .method<&NSArray::hash>("hash")
                           .build();
    return cls;
}

NSArray::NSArray(std::vector<Ref<Object>> objects)
    : m_objects(std::move(objects))
{
    // A list of a, null, b becomes a, b, so b is found at index 1, not 2.
    std::erase_if(m_objects, [](const Ref<Object>& object) { return !object; });
}

Ref<NSArray> NSArray::arrayWithObjects(std::initializer_list<Object*> objects)
{
    std::vector<Ref<Object>> list;
    list.reserve(objects.size());
    for (Object* object : objects) {
        if (object)
            list.emplace_back(object);
    }
    return make<NSArray>(std::move(list));
}

Ref<NSArray> NSArray::arrayWithArray(NSArray* other) { return make<NSArray>(other ? other->m_objects : std::vector<Ref<Object>> {}); }

// The pointer is borrowed from the array. A caller that needs the object after the array changes
// or goes away must take its own reference.
Object* NSArray::objectAtIndex(NSUInteger index) const
{
    if (index >= m_objects.size()) {
        // With three objects, index 3 is reported against [0 .. 2]. An empty array is worded apart
        // because size() - 1 would wrap round to a huge number.
        rt::reportDiagnostic("-[" + isa()->name() + " objectAtIndex:]: index " + std::to_string(index) + " beyond bounds "
            + (m_objects.empty() ? std::string("for empty array") : "[0 .. " + std::to_string(m_objects.size() - 1) + "]"));
        return nullptr;
    }
    return m_objects[index].get();
}

bool NSArray::containsObject(Object* object) const { return indexOfObject(object) != NSNotFound; }

// A linear search that gives the lowest matching index. The object sought receives isEqual:, not
// the element, so its class decides what counts as equal.
NSUInteger NSArray::indexOfObject(Object* object) const
{
    if (!object)
        return NSNotFound;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (ns::objectsEqual(object, m_objects[i].get()))
            return i;
    }
    return NSNotFound;
}

void NSArray::enumerateObjectsUsingBlock(const EnumerationBlock& block) const
{
    if (!block)
        return;
    // The walk keeps its own references, so objects removed by the block stay alive until
    // their turn has passed.
    std::vector<Ref<Object>> snapshot = m_objects;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        bool stop = false;
        block(snapshot[i].get(), i, &stop);
        if (stop)
            break;
    }
}

Ref<NSArray> NSArray::copy() const { return const_cast<NSArray*>(this); }

Ref<NSMutableArray> NSArray::mutableCopy() const { return make<NSMutableArray>(m_objects); }

Ref<NSString> NSArray::description() const
{
    std::string text = "(";
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        Ref<NSString> item = ns::describe(m_objects[i].get());
        text += i == 0 ? "\n    " : ",\n    ";
        text += item ? item->utf8() : "(null)";
    }
    text += m_objects.empty() ? ")" : "\n)";
    return make<NSString>(text);
}

bool NSArray::isEqual(Object* other) const
{
    auto* array = objectCast<NSArray>(other);
    if (!array)
        return false;
    if (array == this)
        return true;
    // Equal sizes let one index serve both vectors below. The comparison depends on order: a, b
    // does not equal b, a.
    if (array->m_objects.size() != m_objects.size())
        return false;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (!ns::objectsEqual(m_objects[i].get(), array->m_objects[i].get()))
            return false;
    }
    return true;
}
