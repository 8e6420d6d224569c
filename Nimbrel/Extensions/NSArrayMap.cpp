// The Map category on NSArray: mapObjectsUsingBlock:.

#include "Categories.h"

#include <foundation/NSMutableArray.h>

#include <Extensions/Extensions.h>

namespace {

Ref<NSMutableArray> mapObjectsUsingBlock(NSArray* self, SEL, const NSArrayMapBlock& block)
{
    Ref<NSMutableArray> results = NSMutableArray::arrayWithCapacity(self->count());
    // A missing block has nothing to give for any element.
    if (!block)
        return results;
    self->enumerateObjectsUsingBlock([&](Object* element, NSUInteger index, bool* stop) {
        // An array has no way to hold null, so an element whose result is null is left out
        // rather than given a placeholder that callers would have to know about.
        if (Ref<Object> result = block(element, index, stop))
            results->addObject(result);
    });
    // The mutable array itself, not a copy.
    return results;
}

}

void nimbrel::categories::installMap()
{
    class_addMethod(NSArray::staticClass(), NIM_SEL("mapObjectsUsingBlock:"), rt::makeIMP<&mapObjectsUsingBlock>(),
        rt::encodingOf<&mapObjectsUsingBlock>());
}
