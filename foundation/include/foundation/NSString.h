#pragma once

// NSString is an immutable run of text, held as UTF-8. Lengths and positions are counted in
// UTF-16 units, as the platform counts them, so that a scanner location or a length means the
// same here as on the phone.
//
//     Ref<NSString> identifier = NSString::stringWithUTF8String("com.example.mail");
//     Ref<NSString> line = NSString::stringWithFormat(NS("%d) %@"), 3, identifier.get()); // "3) com.example.mail"
//
// NS("text") is the platform's @"text": a borrowed pointer to a constant string that lives for
// the life of the process, made once per call site.
//
// Pitfalls: objects pass through a format's variable arguments as plain pointers (a Ref<T>
// does not compile there; pass .get()). Text may hold a zero byte (from "%c" and 0); UTF8String
// then ends at it, as a C string does.

#include <foundation/NSObject.h>

#include <cstdarg>
#include <string>
#include <string_view>

class NSMutableString;

class NSString : public NSObject {
public:
    static Class staticClass();

    NSString() = default;
    explicit NSString(std::string utf8)
        : m_text(std::move(utf8))
    {
    }

    static Ref<NSString> string() { return make<NSString>(); }
    // Null for a null pointer.
    static Ref<NSString> stringWithUTF8String(const char*);
    static Ref<NSString> stringWithString(NSString*);
    // The printf conversions plus %@ (an object's description, "(null)" for null).
    static Ref<NSString> stringWithFormat(NSString* format, ...);

    // The string made by init with its text formatted, as [[NSString alloc] initWithFormat:
    // arguments:] gives it. Call it on a newly made string only; it returns the string itself.
    Ref<NSString> initWithFormat(NSString* format, va_list arguments);
    Ref<NSString> initWithUTF8String(const char*);

    // The process-wide constant behind NS("...").
    static NSString* constantString(const char* utf8);

    const char* UTF8String() const { return m_text.c_str(); }
    const std::string& utf8() const { return m_text; }
    // In UTF-16 units; a byte that is not valid UTF-8 counts as one unit.
    NSUInteger length() const;

    bool isEqualToString(NSString* other) const;
    bool hasPrefix(NSString* prefix) const;
    bool hasSuffix(NSString* suffix) const;
    Ref<NSString> stringByAppendingString(NSString* other) const;

    // The text read as the platform reads it: leading white space skipped, then an optional
    // sign, then leading zeros; true when the next character is Y, y, T, t or a digit 1 to 9.
    bool boolValue() const;
    // Leading white space, an optional sign, then decimal digits; 0 when there are none.
    // Values out of range saturate.
    int intValue() const;
    NSInteger integerValue() const;
    long long longLongValue() const;
    // Leading white space, then a decimal floating-point number; 0 when there is none.
    double doubleValue() const;

    // An immutable string with the same text: the string itself when it is immutable, a new
    // one when it is mutable, so later changes to the mutable one never reach the copy.
    virtual Ref<NSString> copy() const;
    Ref<NSMutableString> mutableCopy() const;

    Ref<NSString> description() const override;
    bool isEqual(Object* other) const override;
    NSUInteger hash() const override;

protected:
    std::string m_text;
};

namespace ns {

// Whether the bytes are well-formed UTF-8 (no stray continuation bytes, overlong forms,
// surrogates or code points beyond U+10FFFF), as text that the platform can read back must be.
bool isValidUTF8(std::string_view);

}

#define NS(text)                                                                                                                           \
    ([]() -> NSString* {                                                                                                                   \
        static NSString* const constant = NSString::constantString(text);                                                                  \
        return constant;                                                                                                                   \
    }())
