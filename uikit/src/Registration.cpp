#include <uikit/UIKit.h>

namespace {

// Registers every class of the toolkit when the library loads, so that objc_getClass finds
// each by name before anything has used it.
void registerUIKitClasses()
{
    UIResponder::staticClass();
    UIView::staticClass();
    UIWindow::staticClass();
    UIViewController::staticClass();
    UIScreen::staticClass();
    UIApplication::staticClass();
    UIColor::staticClass();
    UIFont::staticClass();
    UIImage::staticClass();
    UIBezierPath::staticClass();
    UIImageView::staticClass();
    UILabel::staticClass();
    UIStackView::staticClass();
    UIVisualEffect::staticClass();
    UIBlurEffect::staticClass();
    UIVisualEffectView::staticClass();
    UIImpactFeedbackGenerator::staticClass();
    UIControl::staticClass();
    UIButton::staticClass();
    NSLayoutAnchor::staticClass();
    NSLayoutXAxisAnchor::staticClass();
    NSLayoutYAxisAnchor::staticClass();
    NSLayoutDimension::staticClass();
    NSLayoutConstraint::staticClass();
    UILayoutGuide::staticClass();
}

[[maybe_unused]] const bool registered = (registerUIKitClasses(), true);

}
