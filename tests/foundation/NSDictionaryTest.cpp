/*
 * Checks what callers of the dictionary classes rely on: lookup by a key's text, replacement,
 * removal, copied keys, refused nulls, key order and equality by content. Some operations go
 * through the C++ method and others through msgSend on the same object, so the typed interface and
 * the selectors must agree. Each test builds its own dictionaries and leaves nothing for another
 * to depend on. Counts, reference counts and captured diagnostic lines back up the returned
 * values.
 */
#include <foundation/Foundation.h>
#include <support/DiagnosticCapture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NSDictionary, LooksUpByKeyText)
{
    Ref<NSDictionary> defaults = NSDictionary::dictionaryWithEntries({ { NS("isEnabled"), NSNumber::numberWithInt(1).get() } });
    EXPECT_EQ(defaults->count(), 1u);
    auto* value = objectCast<NSNumber>(defaults->objectForKey(NSString::stringWithUTF8String("isEnabled").get()));
    ASSERT_TRUE(value) << "a different string with the same text finds the entry";
    EXPECT_EQ(value->intValue(), 1);
    EXPECT_EQ(defaults->objectForKey(NS("missing")), nullptr);
    EXPECT_EQ(defaults->objectForKey(nullptr), nullptr);
    // Compares pointers, not contents: the message must hand back the very object that the C++
    // call found.
    EXPECT_EQ(msgSend<Ref<Object>>(defaults, NIM_SEL("objectForKey:"), NS("isEnabled")).get(), value);
}

TEST(NSMutableDictionary, SetReplaceAndRemove)
{
    Ref<NSMutableDictionary> cache = NSMutableDictionary::dictionary();
    Ref<NSObject> first = make<NSObject>();
    Ref<NSObject> second = make<NSObject>();
    cache->setObject(first, NS("com.apple.mobilemail"));
    msgSend<void>(cache, NIM_SEL("setObject:forKey:"), second.get(), NS("com.apple.Maps"));
    EXPECT_EQ(cache->count(), 2u);
    cache->setObject(second, NS("com.apple.mobilemail"));
    EXPECT_EQ(cache->count(), 2u) << "at most one entry per key";
    EXPECT_EQ(cache->objectForKey(NS("com.apple.mobilemail")), second.get());
    // While stored, the value had a second reference from the dictionary; a count of 1 means the
    // local Ref is the one left.
    EXPECT_EQ(first->refCount(), 1u) << "the replaced value was released";

    msgSend<void>(cache, NIM_SEL("removeObjectForKey:"), NS("com.apple.mobilemail"));
    EXPECT_EQ(cache->objectForKey(NS("com.apple.mobilemail")), nullptr);
    // Removing an absent key changes nothing: two entries less the one removed above leaves 1.
    cache->removeObjectForKey(NS("never there"));
    EXPECT_EQ(cache->count(), 1u);
}

TEST(NSMutableDictionary, KeysAreCopied)
{
    Ref<NSMutableString> key = NSMutableString::stringWithString(NS("Mail"));
    Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionary();
    dictionary->setObject(NS("value"), key.get());
    key->appendString(NS("!"));
    EXPECT_EQ(dictionary->objectForKey(NS("Mail")), NS("value")) << "changing the caller's key does not move the entry";
    auto* storedKey = objectCast<NSString>(dictionary->allKeys()->firstObject());
    ASSERT_TRUE(storedKey);
    EXPECT_EQ(storedKey->utf8(), "Mail");
    EXPECT_NE(storedKey, static_cast<NSString*>(key.get()));
}

TEST(NSMutableDictionary, RefusesNullKeyOrObject)
{
    // Has to be in place before the refused calls, since the test expects one line from each, in
    // call order.
    support::DiagnosticCapture diagnostics;
    Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionary();
    dictionary->setObject(nullptr, NS("key"));
    dictionary->setObject(NS("value"), nullptr);
    EXPECT_EQ(dictionary->count(), 0u);
    ASSERT_EQ(diagnostics.lines.size(), 2u);
    EXPECT_EQ(diagnostics.lines[0], "-[NSMutableDictionary setObject:forKey:]: object cannot be nil");
    EXPECT_EQ(diagnostics.lines[1], "-[NSMutableDictionary setObject:forKey:]: key cannot be nil");
}

TEST(NSDictionary, KeysComeBackInByteOrderAndEqualityIsByContent)
{
    Ref<NSMutableDictionary> a = NSMutableDictionary::dictionary();
    // "b" goes in before "a", so a result in insertion order would fail the check below.
    a->setObject(NSNumber::numberWithInt(2), NS("b"));
    a->setObject(NSNumber::numberWithInt(1), NS("a"));
    std::vector<std::string> keys;
    Ref<NSArray> allKeys = a->allKeys();
    for (const Ref<Object>& key : *allKeys)
        keys.push_back(objectCast<NSString>(key.get())->utf8());
    EXPECT_EQ(keys, (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(a->description()->utf8(), "{\n    a = 1;\n    b = 2;\n}");

    // Here "a" is the double 1.0 where the other dictionary has the integer 1; the two must still
    // compare equal.
    Ref<NSDictionary> b = NSDictionary::dictionaryWithEntries(
        { { NS("a"), NSNumber::numberWithDouble(1.0).get() }, { NS("b"), NSNumber::numberWithInt(2).get() } });
    EXPECT_TRUE(a->isEqual(b.get()));
    Ref<NSDictionary> frozen = a->copy();
    a->removeAllObjects();
    EXPECT_EQ(frozen->count(), 2u) << "the copy of a mutable dictionary does not follow it";
    EXPECT_FALSE(a->isEqual(b.get()));
}

}
