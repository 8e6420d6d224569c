// The HexStringConverter category on UIColor: the class method colorFromHexString:.

#include "Categories.h"

#include <foundation/NSScanner.h>
#include <uikit/UIColor.h>

namespace {

double component(unsigned value, unsigned shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; }

Ref<UIColor> colorFromHexString(Object*, SEL, NSString* hexString)
{
    // The first character is meant to be the number sign and is skipped whatever it is. The
    // scanner reads as the platform's does; when no digits follow, the value stays 0 and the
    // colour is opaque black (an empty string included, where position 1 lies past the end).
    unsigned value = 0;
    Ref<NSScanner> scanner = NSScanner::scannerWithString(hexString);
    scanner->setScanLocation(1);
    scanner->scanHexInt(&value);
    // Bits 24 to 31 are dropped: an eight-digit text carries no alpha.
    return UIColor::colorWithRed(component(value, 16), component(value, 8), component(value, 0), 1.0);
}

}

void nimbrel::categories::installHexStringConverter()
{
    class_addMethod(UIColor::staticClass()->metaclass(), NIM_SEL("colorFromHexString:"), rt::makeIMP<&colorFromHexString>(),
        rt::encodingOf<&colorFromHexString>());
}
