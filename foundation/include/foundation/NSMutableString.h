#pragma once

// NSMutableString is a string whose text can change. Everything that keeps a string it was
// given keeps a copy (see NSString::copy), so a later change here reaches nobody else.

#include <foundation/NSString.h>

class NSMutableString : public NSString {
public:
    static Class staticClass();

    NSMutableString() = default;
    explicit NSMutableString(std::string utf8)
        : NSString(std::move(utf8))
    {
    }

    static Ref<NSMutableString> string() { return make<NSMutableString>(); }
    static Ref<NSMutableString> stringWithString(NSString*);

    void appendString(NSString*);
    void appendFormat(NSString* format, ...);
    void setString(NSString*);

    Ref<NSString> copy() const override;
};
