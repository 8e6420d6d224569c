#include <foundation/Foundation.h>

namespace {

// Registers every Foundation class when the library loads, so that objc_getClass finds each
// by name before anything has used it.
void registerFoundationClasses()
{
    NSObject::staticClass();
    NSString::staticClass();
    NSMutableString::staticClass();
    NSNumber::staticClass();
    NSArray::staticClass();
    NSMutableArray::staticClass();
    NSDictionary::staticClass();
    NSMutableDictionary::staticClass();
    NSNotification::staticClass();
    NSNotificationCenter::staticClass();
    NSUserDefaults::staticClass();
    NSScanner::staticClass();
}

[[maybe_unused]] const bool registered = (registerFoundationClasses(), true);

}
