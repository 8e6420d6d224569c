// The parentViewController category on UIView: the nearest view controller above a view.

#include "Categories.h"

#include <uikit/UIView.h>
#include <uikit/UIViewController.h>

namespace {

Ref<UIViewController> parentViewController(UIView* self, SEL)
{
    // The chain is the platform's, asked through the run time so that the classes that change
    // it (controllers' root views, windows) answer for themselves. The view itself is never a
    // candidate.
    for (Ref<Object> responder = msgSend<Ref<Object>>(self, NIM_SEL("nextResponder")); responder;
         responder = msgSend<Ref<Object>>(responder, NIM_SEL("nextResponder"))) {
        if (responder->isKindOfClass(UIViewController::staticClass()))
            return Ref<UIViewController>(static_cast<UIViewController*>(responder.get()));
    }
    return nullptr;
}

}

void nimbrel::categories::installParentViewController()
{
    class_addMethod(UIView::staticClass(), NIM_SEL("parentViewController"), rt::makeIMP<&parentViewController>(),
        rt::encodingOf<&parentViewController>());
}
