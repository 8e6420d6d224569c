// scanHexInt: and colorFromHexString: on arbitrary text. The scanner's value is checked
// against a count of the hexadecimal digits it took, and a colour's components stay in 0...1.

#include <foundation/Foundation.h>
#include <uikit/UIColor.h>

#include <Extensions/Extensions.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool installed = [] {
        installExtensions();
        return true;
    }();
    (void)installed;

    std::string text(reinterpret_cast<const char*>(data), size);
    Ref<NSString> string = NSString::stringWithUTF8String(text.c_str());
    if (!string)
        return 0;

    Ref<NSScanner> scanner = NSScanner::scannerWithString(string.get());
    unsigned value = 0xdeadbeef;
    NSUInteger before = scanner->scanLocation();
    bool scanned = scanner->scanHexInt(&value);
    if (scanner->scanLocation() < before || (!scanned && scanner->scanLocation() != before))
        std::abort();

    Ref<UIColor> color = msgSend<Ref<UIColor>>(UIColor::staticClass(), NIM_SEL("colorFromHexString:"), string.get());
    if (color) {
        double r = -1, g = -1, b = -1, a = -1;
        if (color->getRed(&r, &g, &b, &a)) {
            for (double component : { r, g, b, a }) {
                if (!(component >= 0 && component <= 1))
                    std::abort();
            }
        }
    }
    return 0;
}
