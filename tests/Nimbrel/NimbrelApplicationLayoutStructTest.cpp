/*
 * Checks that the layout record is a passive holder of two images and two strings: which values it
 * keeps by identity, which it copies, and how it answers to selectors. The tests fill a record
 * through its initializer or makeRecord, then read it back, comparing images by pointer and
 * strings by their UTF-8 text. The last test goes by class name and selector alone, so it can fail
 * on a changed registration while the C++ interface still compiles.
 */
#include "NimbrelTestSupport.h"

#include <foundation/Foundation.h>
#include <quartz/Image.h>

#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>

using namespace nimbrel::test;

namespace {

Ref<UIImage> picture() { return UIImage::imageWithCGImage(CGImage::create(CGSizeMake(10, 10), 1).get()); }

TEST(NimbrelApplicationLayoutStructTest, AllFourFieldsMayBeNull)
{
    Ref<NimbrelApplicationLayoutStruct> record = make<NimbrelApplicationLayoutStruct>();
    // The initializer must hand back its receiver: later tests ignore the return value and go on
    // using the object they made.
    EXPECT_EQ(record->initWithSnapshot(nullptr, nullptr, nullptr, nullptr), record.get());
    EXPECT_EQ(record->snapshot(), nullptr);
    EXPECT_EQ(record->icon(), nullptr);
    EXPECT_EQ(record->appName(), nullptr);
    EXPECT_EQ(record->appBundleID(), nullptr);
}

TEST(NimbrelApplicationLayoutStructTest, ImagesAreSharedAndStringsAreCopiedAtCreation)
{
    Ref<UIImage> snapshot = picture();
    Ref<UIImage> icon = picture();
    Ref<NSMutableString> name = NSMutableString::stringWithString(NS("Mail"));
    Ref<NSMutableString> bundleID = NSMutableString::stringWithString(NS("com.apple.mobilemail"));

    Ref<NimbrelApplicationLayoutStruct> record = make<NimbrelApplicationLayoutStruct>();
    record->initWithSnapshot(snapshot.get(), icon.get(), name.get(), bundleID.get());
    // Changes the caller's strings in place after the record has taken them. A record that merely
    // kept the pointer would now read "Mail changed" instead of "Mail".
    name->appendString(NS(" changed"));
    bundleID->appendString(NS(".changed"));

    // The very image objects come back; the strings are as they were when the record was made.
    EXPECT_EQ(record->snapshot(), snapshot.get());
    EXPECT_EQ(record->icon(), icon.get());
    EXPECT_EQ(text(record->appName()), "Mail");
    EXPECT_EQ(text(record->appBundleID()), "com.apple.mobilemail");
    // Both sides are cast to the common base so that two different string types can be compared by
    // address.
    EXPECT_NE(static_cast<Object*>(record->appName()), static_cast<Object*>(name.get()));
}

TEST(NimbrelApplicationLayoutStructTest, SettersCopyStringsAndReplaceImages)
{
    Ref<NimbrelApplicationLayoutStruct> record = makeRecord("com.example.old", "Old");
    Ref<UIImage> replacement = picture();
    Ref<NSMutableString> name = NSMutableString::stringWithString(NS("New"));

    record->setIcon(replacement);
    record->setAppName(name.get());
    // The caller's string becomes "Newer" while the record must still say "New", so the setter has
    // to copy just as the initializer does.
    name->appendString(NS("er"));
    // The field held "com.example.old", so a setter that ignored null would leave that value
    // behind and fail the check below.
    record->setAppBundleID(nullptr);

    EXPECT_EQ(record->icon(), replacement.get());
    EXPECT_EQ(text(record->appName()), "New");
    EXPECT_EQ(record->appBundleID(), nullptr);
}

TEST(NimbrelApplicationLayoutStructTest, EqualRecordsAreDistinctObjects)
{
    Ref<NimbrelApplicationLayoutStruct> first = makeRecord("com.example.same", "Same");
    Ref<NimbrelApplicationLayoutStruct> second = makeRecord("com.example.same", "Same");
    EXPECT_NE(first.get(), second.get());
    // No equality of its own: isEqual: through the run time is identity.
    EXPECT_FALSE(msgSend<bool>(first.get(), NIM_SEL("isEqual:"), static_cast<Object*>(second.get())));
    // The matching case rules out an isEqual: that answers false to everything, which would also
    // satisfy the check above.
    EXPECT_TRUE(msgSend<bool>(first.get(), NIM_SEL("isEqual:"), static_cast<Object*>(first.get())));
}

// A record describes itself, as %@ in a log format does, by its bundle identifier and never by
// its address; other objects keep the platform's description.
TEST(NimbrelApplicationLayoutStructTest, DescribesItselfByItsBundleIdentifier)
{
    Ref<NimbrelApplicationLayoutStruct> record = makeRecord("com.example.mail", "Mail");
    EXPECT_EQ(text(NSString::stringWithFormat(NS("New layoutStruct! %@"), record.get()).get()),
        "New layoutStruct! <NimbrelApplicationLayoutStruct: com.example.mail>");
    Ref<NimbrelApplicationLayoutStruct> empty = make<NimbrelApplicationLayoutStruct>();
    empty->initWithSnapshot(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(text(ns::describe(empty.get()).get()), "<NimbrelApplicationLayoutStruct: (null)>");
    Ref<NSObject> plain = make<NSObject>();
    // With a start position of 0, rfind can match only at the very beginning. This makes it a
    // prefix test that leaves out the address digits, which vary from run to run.
    EXPECT_EQ(text(ns::describe(plain.get()).get()).rfind("<NSObject: 0x", 0), 0u);
}

TEST(NimbrelApplicationLayoutStructTest, RecordIsMadeAndReadThroughTheRunTime)
{
    // The host makes records and the simulator's dump reads them by selector.
    Class cls = objc_getClass("NimbrelApplicationLayoutStruct");
    ASSERT_NE(cls, nullptr);
    Ref<Object> made = cls->createInstance();
    Ref<UIImage> icon = picture();
    // The cast gives the null snapshot an image pointer type, which a bare nullptr does not carry.
    Ref<Object> record = msgSend<Ref<Object>>(made.get(), NIM_SEL("initWithSnapshot:icon:appName:appBundleID:"),
        static_cast<UIImage*>(nullptr), icon.get(), NS("Notes"), NS("com.apple.mobilenotes"));
    ASSERT_EQ(record.get(), made.get());
    EXPECT_EQ(text(msgSend<Ref<NSString>>(record.get(), NIM_SEL("appBundleID")).get()), "com.apple.mobilenotes");
    EXPECT_EQ(text(msgSend<Ref<NSString>>(record.get(), NIM_SEL("appName")).get()), "Notes");
    EXPECT_EQ(msgSend<Ref<UIImage>>(record.get(), NIM_SEL("icon")).get(), icon.get());
    msgSend<void>(record.get(), NIM_SEL("setAppName:"), NS("Notizen"));
    EXPECT_EQ(text(msgSend<Ref<NSString>>(record.get(), NIM_SEL("appName")).get()), "Notizen");
}

}
