/*
 * Adds in-place changes to the m_text held by NSString. Null counts as empty text when creating or
 * setting, and as nothing to do when appending.
 */
#include "StringFormat.h"

#include <foundation/NSMutableString.h>

Class NSMutableString::staticClass()
{
    static Class cls
        = rt::ClassBuilder<NSMutableString>("NSMutableString", NSString::staticClass())
              .classMethod<static_cast<Ref<NSMutableString> (*)(NSString*)>(&NSMutableString::stringWithString)>("stringWithString:")
              .method<&NSMutableString::appendString>("appendString:")
              .method<&NSMutableString::setString>("setString:")
              .method<&NSMutableString::copy>("copy")
              .build();
    return cls;
}

Ref<NSMutableString> NSMutableString::stringWithString(NSString* other)
{
    return make<NSMutableString>(other ? other->utf8() : std::string());
}

void NSMutableString::appendString(NSString* other)
{
    if (other)
        m_text += other->utf8();
}

// The text is formatted in full before m_text changes, so the string may appear among its own
// arguments: "ab" appended with itself through %@ becomes "abab".
void NSMutableString::appendFormat(NSString* format, ...)
{
    if (!format)
        return;
    va_list arguments;
    va_start(arguments, format);
    m_text += ns::formatString(format->utf8(), arguments);
    va_end(arguments);
}

void NSMutableString::setString(NSString* other) { m_text = other ? other->utf8() : std::string(); }

// A new string with the present text, so later appends do not reach it.
Ref<NSString> NSMutableString::copy() const { return make<NSString>(m_text); }
