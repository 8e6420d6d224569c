#pragma once

// NSArray is an immutable ordered list of objects, each held strongly. It cannot hold null:
// the platform has no way to store nil in an array, so a null given to a mutable array is
// refused with a diagnostic line.
//
//     Ref<NSArray> names = NSArray::arrayWithObjects({ NS("Mail"), NS("Maps") });
//     names->enumerateObjectsUsingBlock([](Object* name, NSUInteger index, bool* stop) { *stop = index == 0 && !name; });
//
// objectAtIndex is bounds-checked: an index past the end answers null and reports one
// diagnostic line (the platform would raise). firstObject and lastObject answer null when the
// array is empty.
//
// Pitfall: the objects are borrowed from the array; take a Ref to keep one beyond a change of
// the array.

#include <foundation/NSObject.h>

#include <functional>
#include <initializer_list>
#include <vector>

class NSMutableArray;

class NSArray : public NSObject {
public:
    static Class staticClass();

    using EnumerationBlock = std::function<void(Object* object, NSUInteger index, bool* stop)>;

    NSArray() = default;
    explicit NSArray(std::vector<Ref<Object>> objects);

    static Ref<NSArray> array() { return make<NSArray>(); }
    // Null entries are left out.
    static Ref<NSArray> arrayWithObjects(std::initializer_list<Object*>);
    static Ref<NSArray> arrayWithArray(NSArray*);

    NSUInteger count() const { return m_objects.size(); }
    Object* objectAtIndex(NSUInteger index) const;
    Object* firstObject() const { return m_objects.empty() ? nullptr : m_objects.front().get(); }
    Object* lastObject() const { return m_objects.empty() ? nullptr : m_objects.back().get(); }
    bool containsObject(Object*) const;
    // The first index whose object isEqual: the argument, or NSNotFound.
    NSUInteger indexOfObject(Object*) const;

    // Calls the block with each object, its index and a stop flag that starts false; setting
    // the flag ends the walk after that object. The walk is over the array as it was when the
    // call began, so a block that changes the array does not disturb it.
    void enumerateObjectsUsingBlock(const EnumerationBlock& block) const;

    virtual Ref<NSArray> copy() const;
    Ref<NSMutableArray> mutableCopy() const;

    // For C++ range loops.
    auto begin() const { return m_objects.begin(); }
    auto end() const { return m_objects.end(); }
    const std::vector<Ref<Object>>& objects() const { return m_objects; }

    // "(\n    a,\n    b\n)", as the platform describes arrays.
    Ref<NSString> description() const override;
    bool isEqual(Object* other) const override;
    NSUInteger hash() const override { return m_objects.size(); }

protected:
    std::vector<Ref<Object>> m_objects;
};
