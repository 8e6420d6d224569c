#pragma once

// Image contexts and snapshots, as the view toolkit has them: a stack of drawing contexts on
// fresh images, of which the top one is current, and a view's drawing of itself and everything
// in it into the current one.
//
//     Ref<UIImage> snapshot(UIView* host)
//     {
//         UIGraphicsBeginImageContextWithOptions(CGSizeMake(390, 844), false, 0); // 0: the screen's scale
//         msgSend<bool>(host, NIM_SEL("drawViewHierarchyInRect:afterScreenUpdates:"), CGRectMake(0, 0, 390, 844), true);
//         Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
//         UIGraphicsEndImageContext();
//         return picture;
//     }
//
// A context's size is in points; its pixels are the size times its scale. An opaque context
// starts black and gives opaque images, which are cheaper to draw again (an opaque picture
// drawn pixel for pixel is a plain copy); the others start transparent.
//
// drawViewHierarchyInRect:afterScreenUpdates: is a method of every view, reached through the
// run time (SpringBoard's views are snapshotted that way). It brings layout up to date, then
// draws the view's layer tree as it looks at the clock's current time, the view's bounds mapped
// onto the rectangle (in the current context's coordinates), and answers whether anything was
// drawn: false without a current context, and for a view that is hidden, fully transparent or
// of no size.
//
// Pitfall: every Begin needs its End. A Begin whose size is empty or too large still takes a
// place on the stack (with no context, and one diagnostic line), so that the End that follows
// it stays paired.

#include <quartz/Render/CGContext.h>
#include <uikit/UIImage.h>

class UIView;

void UIGraphicsBeginImageContextWithOptions(CGSize, bool opaque, CGFloat scale);
// Not opaque, at scale 1.
void UIGraphicsBeginImageContext(CGSize);
// The current context, or null.
CGContext* UIGraphicsGetCurrentContext();
// A picture of what the current context holds now, at its scale; null without one.
Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Takes the current context off the stack; nothing when the stack is empty.
void UIGraphicsEndImageContext();

namespace uikit {

// What drawViewHierarchyInRect:afterScreenUpdates: does, for callers in C++. Call it through the
// run time where hooks should apply.
bool drawViewHierarchyInRect(UIView*, CGRect, bool afterScreenUpdates);

}
