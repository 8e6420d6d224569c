#pragma once

// UIResponder is the base of everything that takes part in the responder chain: views, view
// controllers, windows and the application. Each answers nextResponder, the next object up the
// chain, which is how a view finds the view controller that owns it:
//
//     UIViewController* controllerOf(UIView* view)
//     {
//         for (Ref<UIResponder> r = msgSend<Ref<UIResponder>>(view, NIM_SEL("nextResponder")); r;
//              r = msgSend<Ref<UIResponder>>(r, NIM_SEL("nextResponder")))
//             if (r->isKindOfClass(UIViewController::staticClass()))
//                 return objectCast<UIViewController>(r.get());
//         return nullptr;
//     }
//
// The chain is: a view controller's root view gives the controller, any other view its
// superview; a controller gives its view's superview; a window gives the application; the
// application ends the chain.
//
// Pitfall: nextResponder is registered on every class that changes it; send it through the run
// time rather than calling the C++ member of a static type.

#include <foundation/NSObject.h>

class UIResponder : public NSObject {
public:
    static Class staticClass();

    UIResponder() = default;

    // The base answers null.
    UIResponder* nextResponder() const { return nullptr; }
};
