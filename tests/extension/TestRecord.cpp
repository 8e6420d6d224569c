/*
 * Registers the record class with the run time on first use, so its two getters answer to
 * messages.
 */
#include "TestRecord.h"

Class TestExtensionRecord::staticClass()
{
    static Class cls = rt::ClassBuilder<TestExtensionRecord>("TestExtensionRecord", NSObject::staticClass())
                           .method<&TestExtensionRecord::appBundleID>("appBundleID")
                           .method<&TestExtensionRecord::appName>("appName")
                           .build();
    return cls;
}
