#pragma once

// NSMutableArray is an array that can change. Null objects and indexes out of range are
// refused with one diagnostic line each and change nothing.

#include <foundation/NSArray.h>

class NSMutableArray : public NSArray {
public:
    static Class staticClass();

    NSMutableArray() = default;
    explicit NSMutableArray(std::vector<Ref<Object>> objects)
        : NSArray(std::move(objects))
    {
    }

    static Ref<NSMutableArray> array() { return make<NSMutableArray>(); }
    static Ref<NSMutableArray> arrayWithCapacity(NSUInteger capacity);

    void addObject(Ref<Object>);
    void addObjectsFromArray(NSArray*);
    void insertObject(Ref<Object>, NSUInteger index);
    void removeObjectAtIndex(NSUInteger index);
    // Removes every object that isEqual: the argument.
    void removeObject(Object*);
    void removeLastObject();
    void removeAllObjects();

    Ref<NSArray> copy() const override;
};
