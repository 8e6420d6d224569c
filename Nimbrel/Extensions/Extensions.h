#pragma once

// Three operations the extension adds to platform classes, each a category of its own, so
// that every object of the class answers them once the library has loaded:
//
//     -[NSArray mapObjectsUsingBlock:]   a new array of the block's results, in index order
//     +[UIColor colorFromHexString:]     "#RRGGBB" as an opaque colour
//     -[UIView parentViewController]     the nearest view controller up the responder chain
//
//     NSArrayMapBlock upper = [](Object* element, NSUInteger, bool*) -> Ref<Object> { ... };
//     Ref<NSArray> mapped = msgSend<Ref<NSArray>>(names, NIM_SEL("mapObjectsUsingBlock:"), upper);
//     Ref<UIColor> orange = msgSend<Ref<UIColor>>(UIColor::staticClass(), NIM_SEL("colorFromHexString:"), NS("#FF8800"));
//
// They are reached by selector only. A class that already defines one of the selectors itself
// keeps its own method, as the run time's class_addMethod leaves it in place.
//
// Pitfalls: an array cannot hold null, so mapObjectsUsingBlock: leaves out an element whose
// block gives null. colorFromHexString: always skips the first character, whatever it is.

#include <foundation/NSObject.h>

#include <functional>

// The block of mapObjectsUsingBlock:: the element, its index and the stop flag, which the
// block sets to end the walk after this element.
using NSArrayMapBlock = std::function<Ref<Object>(Object* element, NSUInteger index, bool* stop)>;

// Adds the three operations to NSArray, UIColor's metaclass and UIView. The load entry calls
// it once; calling it again adds nothing.
void installExtensions();
