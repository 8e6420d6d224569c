/*
 * Names an application by its bundle identifier and makes that name and a description available to
 * message sends; a missing identifier is described as "(null)".
 */
#include <springboard/SBDisplayItem.h>

Class SBDisplayItem::staticClass()
{
    static Class cls = rt::ClassBuilder<SBDisplayItem>("SBDisplayItem", NSObject::staticClass())
                           .method<&SBDisplayItem::bundleIdentifier>("bundleIdentifier")
                           .method<&SBDisplayItem::description>("description")
                           .build();
    return cls;
}

Ref<NSString> SBDisplayItem::description() const
{
    return make<NSString>("<SBDisplayItem: " + (m_bundleIdentifier ? m_bundleIdentifier->utf8() : std::string("(null)")) + ">");
}
