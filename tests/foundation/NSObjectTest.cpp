/*
 * Checks the root object's behaviour by two routes, direct C++ calls and messages sent by
 * selector, so that the registered methods and the C++ ones are held to the same answers. It
 * covers class lookup by name, the description text, equality by identity and the introspection
 * selectors. The tests make their own objects and share no state.
 */
#include <foundation/Foundation.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(NSObject, EveryClassIsFoundByNameAtLoad)
{
    // Registration happens when the library loads; looking a class up by name must not
    // depend on any earlier use from C++.
    for (const char* name : { "NSObject", "NSString", "NSMutableString", "NSNumber", "NSArray", "NSMutableArray", "NSDictionary",
             "NSMutableDictionary", "NSNotification", "NSNotificationCenter", "NSUserDefaults", "NSScanner" }) {
        SCOPED_TRACE(name);
        Class cls = objc_getClass(name);
        ASSERT_TRUE(cls);
        EXPECT_EQ(class_getName(cls), std::string(name));
        EXPECT_TRUE(cls->isSubclassOf(objc_getClass("NSObject")));
    }
    // The chain does not end at NSObject: Object sits above it.
    EXPECT_EQ(class_getSuperclass(objc_getClass("NSObject")), Object::staticClass());
    EXPECT_EQ(class_getSuperclass(objc_getClass("NSMutableString")), objc_getClass("NSString"));
}

TEST(NSObject, DescriptionNamesClassAndAddress)
{
    Ref<NSObject> object = make<NSObject>();
    char expected[64];
    // The C library decides how %p prints, so the expected text is formatted with it and not
    // spelled out.
    std::snprintf(expected, sizeof expected, "<NSObject: %p>", static_cast<void*>(object.get()));
    EXPECT_EQ(object->description()->utf8(), expected);
    Ref<NSString> byMessage = msgSend<Ref<NSString>>(object, NIM_SEL("description"));
    ASSERT_TRUE(byMessage);
    EXPECT_EQ(byMessage->utf8(), expected);
}

TEST(NSObject, EqualityIsIdentity)
{
    Ref<NSObject> a = make<NSObject>();
    Ref<NSObject> b = make<NSObject>();
    EXPECT_TRUE(msgSend<bool>(a, NIM_SEL("isEqual:"), a.get()));
    EXPECT_FALSE(msgSend<bool>(a, NIM_SEL("isEqual:"), b.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    // Both objects are still held here, so they have different addresses, and hashes that follow
    // identity can differ.
    EXPECT_NE(msgSend<NSUInteger>(a, NIM_SEL("hash")), msgSend<NSUInteger>(b, NIM_SEL("hash")));
}

TEST(NSObject, IntrospectionByMessage)
{
    Ref<NSString> text = NSString::stringWithUTF8String("x");
    EXPECT_TRUE(msgSend<bool>(text, NIM_SEL("respondsToSelector:"), NIM_SEL("isEqualToString:")));
    EXPECT_FALSE(msgSend<bool>(text, NIM_SEL("respondsToSelector:"), NIM_SEL("objectAtIndex:")));
    EXPECT_TRUE(msgSend<bool>(text, NIM_SEL("isKindOfClass:"), NSObject::staticClass()));
    EXPECT_FALSE(msgSend<bool>(text, NIM_SEL("isKindOfClass:"), NSArray::staticClass()));
    // This asks for the exact class, so a string answers no here although isKindOfClass: above
    // accepts any ancestor.
    EXPECT_FALSE(msgSend<bool>(text, NIM_SEL("isMemberOfClass:"), NSObject::staticClass()));
    EXPECT_EQ(msgSend<Class>(text, NIM_SEL("class")), NSString::staticClass());
    EXPECT_EQ(msgSend<Ref<NSObject>>(text, NIM_SEL("init")).get(), text.get()) << "the base initialiser gives the object itself";
}

}
