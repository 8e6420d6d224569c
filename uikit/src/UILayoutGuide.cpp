/*
 * Ties a layout guide object to an item in the shared layout engine, placed inside a view by four
 * insets. makeForView creates the engine item and registers the guide with the coordinator;
 * afterwards the insets are pushed to the engine and the frame is read back from it. The guide
 * holds only the item's handle and removes the item when it is destroyed.
 */
#include "LayoutCoordinator.h"

#include <runtime/ClassBuilder.h>
#include <uikit/UILayoutGuide.h>
#include <uikit/UIView.h>

#include <cstdio>

using uikit::LayoutCoordinator;

Class UILayoutGuide::staticClass()
{
    static Class cls = rt::ClassBuilder<UILayoutGuide>("UILayoutGuide", NSObject::staticClass())
                           .method<&UILayoutGuide::owningView>("owningView")
                           .method<&UILayoutGuide::layoutFrame>("layoutFrame")
                           .method<&UILayoutGuide::topAnchor>("topAnchor")
                           .method<&UILayoutGuide::bottomAnchor>("bottomAnchor")
                           .method<&UILayoutGuide::leadingAnchor>("leadingAnchor")
                           .method<&UILayoutGuide::trailingAnchor>("trailingAnchor")
                           .method<&UILayoutGuide::centerXAnchor>("centerXAnchor")
                           .method<&UILayoutGuide::centerYAnchor>("centerYAnchor")
                           .method<&UILayoutGuide::widthAnchor>("widthAnchor")
                           .method<&UILayoutGuide::heightAnchor>("heightAnchor")
                           .build();
    return cls;
}

Ref<UILayoutGuide> UILayoutGuide::makeForView(UIView* view, UIEdgeInsets insets)
{
    Ref<UILayoutGuide> guide = make<UILayoutGuide>();
    guide->m_owningView = view;
    guide->m_insets = insets;
    // A readable name for the engine's item, with the guide's address to tell guides apart.
    // snprintf cuts off a name that would not fit the buffer.
    char name[96];
    std::snprintf(name, sizeof name, "UILayoutGuide:%p'UIViewSafeAreaLayoutGuide'", static_cast<const void*>(guide.get()));
    auto& coordinator = LayoutCoordinator::shared();
    // The guide's item is made under the view's item, so the view must already have one. The
    // engine takes the insets in the order top, left, bottom, right.
    guide->m_layoutItem = uikit::publicItem(coordinator.engine().addGuide(
        uikit::engineItem(view->layoutItem()), name, { insets.top, insets.left, insets.bottom, insets.right }));
    // Registered last, when the guide has its view, insets and engine item.
    coordinator.addGuide(guide.get());
    return guide;
}

UILayoutGuide::~UILayoutGuide()
{
    // Gone already when the owning view went first: its item took the guide's with it.
    LayoutCoordinator::shared().engine().removeItem(uikit::engineItem(m_layoutItem));
}

UIView* UILayoutGuide::owningView() const { return m_owningView.get(); }

void UILayoutGuide::setInsets(UIEdgeInsets insets)
{
    // The guide's copy and the engine's must change together, since the frame comes from the
    // engine and not from m_insets.
    m_insets = insets;
    LayoutCoordinator::shared().engine().setGuideInsets(
        uikit::engineItem(m_layoutItem), { insets.top, insets.left, insets.bottom, insets.right });
}

CGRect UILayoutGuide::layoutFrame() const
{
    auto& coordinator = LayoutCoordinator::shared();
    // Layout is brought up to date before the frame is read; without this, a read just after a
    // change of constraints or insets could return the old position.
    coordinator.layoutForRead();
    layout::LayoutRect rect = coordinator.engine().frame(uikit::engineItem(m_layoutItem));
    return CGRectMake(rect.x, rect.y, rect.width, rect.height);
}
