/*
 * Checks the array classes both by direct C++ calls and by message through the run time, so a
 * wrong registration fails as well as a wrong result. Cases that expect refusals install a
 * diagnostic capture first and then look at the lines it collected. Several cases compare whole
 * arrays through texts(), which turns the elements into plain strings, so that order and values
 * are checked together.
 */
#include <foundation/Foundation.h>
#include <support/DiagnosticCapture.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Describes each element in array order, so strings and numbers alike become text that a failed
// expectation can print.
std::vector<std::string> texts(NSArray* array)
{
    std::vector<std::string> out;
    for (const Ref<Object>& object : *array)
        out.push_back(ns::describe(object.get())->utf8());
    return out;
}

TEST(NSArray, CountIndexAndEnds)
{
    Ref<NSArray> apps = NSArray::arrayWithObjects({ NS("Mail"), NS("Maps"), NS("Music") });
    EXPECT_EQ(apps->count(), 3u);
    // This compares pointers, so it relies on NS giving the same object each time it is used with
    // the same text.
    EXPECT_EQ(apps->objectAtIndex(1), NS("Maps"));
    EXPECT_EQ(apps->firstObject(), NS("Mail"));
    EXPECT_EQ(apps->lastObject(), NS("Music"));
    EXPECT_EQ(msgSend<NSUInteger>(apps, NIM_SEL("count")), 3u);
    EXPECT_EQ(msgSend<Ref<Object>>(apps, NIM_SEL("firstObject")).get(), NS("Mail"));

    Ref<NSArray> empty = NSArray::array();
    EXPECT_EQ(empty->firstObject(), nullptr) << "firstObject of an empty array is null";
    EXPECT_EQ(empty->lastObject(), nullptr);
    EXPECT_FALSE(msgSend<Ref<Object>>(empty, NIM_SEL("firstObject")));
}

TEST(NSArray, ObjectAtIndexIsBoundsChecked)
{
    support::DiagnosticCapture diagnostics;
    Ref<NSArray> apps = NSArray::arrayWithObjects({ NS("Mail"), NS("Maps") });
    EXPECT_EQ(apps->objectAtIndex(2), nullptr);
    // -1 converts to the largest NSUInteger. A bounds check written as index + 1 > count would
    // wrap to 0 and let it through.
    EXPECT_EQ(apps->objectAtIndex(static_cast<NSUInteger>(-1)), nullptr);
    EXPECT_EQ(NSArray::array()->objectAtIndex(0), nullptr);
    ASSERT_EQ(diagnostics.lines.size(), 3u) << "each refused index is reported once";
    // With two elements the upper bound is 1. The empty array has its own wording, as count - 1
    // would wrap for a count of 0.
    EXPECT_EQ(diagnostics.lines[0], "-[NSArray objectAtIndex:]: index 2 beyond bounds [0 .. 1]");
    EXPECT_EQ(diagnostics.lines[2], "-[NSArray objectAtIndex:]: index 0 beyond bounds for empty array");
}

TEST(NSArray, EnumerationHandsIndexAndStopFlag)
{
    Ref<NSArray> letters = NSArray::arrayWithObjects({ NS("a"), NS("b"), NS("c") });
    struct Visit {
        std::string text;
        NSUInteger index;
        bool stopWasFalse;
    };
    std::vector<Visit> visits;
    letters->enumerateObjectsUsingBlock([&](Object* object, NSUInteger index, bool* stop) {
        // The flag is read before the block sets it, so each visit records the value the walk
        // handed over.
        visits.push_back({ objectCast<NSString>(object)->utf8(), index, !*stop });
        if (index == 1)
            *stop = true;
    });
    ASSERT_EQ(visits.size(), 2u) << "setting the flag at index 1 ends the walk after that element";
    EXPECT_EQ(visits[0].text, "a");
    EXPECT_EQ(visits[0].index, 0u);
    EXPECT_EQ(visits[1].text, "b");
    EXPECT_EQ(visits[1].index, 1u);
    EXPECT_TRUE(visits[0].stopWasFalse && visits[1].stopWasFalse) << "the flag starts false for every element";

    int calls = 0;
    NSArray::array()->enumerateObjectsUsingBlock([&](Object*, NSUInteger, bool*) { ++calls; });
    EXPECT_EQ(calls, 0) << "an empty array never calls the block";
}

TEST(NSArray, MapAsAClientBuildsItThroughTheRunTime)
{
    // What a mapping category does, entirely by message: make a mutable array with room for
    // every element, walk the receiver, append each result. Any wrong registration (selector,
    // encoding, class method) shows up here as a refused call.
    support::DiagnosticCapture diagnostics;
    Ref<NSArray> source = NSArray::arrayWithObjects({ NS("a"), NS("b"), NS("c") });
    auto count = msgSend<NSUInteger>(source, NIM_SEL("count"));
    Ref<NSMutableArray> result = msgSend<Ref<NSMutableArray>>(NSMutableArray::staticClass(), NIM_SEL("arrayWithCapacity:"), count);
    ASSERT_TRUE(result);
    // A lambda has a type of its own. Naming the std::function type gives the message an argument
    // type that a registration can match.
    std::function<void(Object*, NSUInteger, bool*)> block = [&](Object* object, NSUInteger index, bool* stop) {
        Ref<NSString> mapped = NSString::stringWithFormat(NS("%@%lu"), object, index);
        msgSend<void>(result, NIM_SEL("addObject:"), mapped.get());
        // The flag is set after the append, so b1 is kept and c is never visited.
        if (index == 1)
            *stop = true;
    };
    msgSend<void>(source, NIM_SEL("enumerateObjectsUsingBlock:"), block);
    EXPECT_TRUE(diagnostics.lines.empty()) << (diagnostics.lines.empty() ? "" : diagnostics.lines.front());
    EXPECT_EQ(texts(result.get()), (std::vector<std::string> { "a0", "b1" }));
}

TEST(NSArray, EnumerationWalksTheArrayAsItWas)
{
    Ref<NSMutableArray> list = NSMutableArray::array();
    list->addObject(NS("a"));
    list->addObject(NS("b"));
    std::vector<std::string> seen;
    // Every visit empties the list and leaves only z in it. After the first visit the live list
    // has no index 1, so b can still arrive only if the walk holds its own references to the
    // elements it started with.
    list->enumerateObjectsUsingBlock([&](Object* object, NSUInteger, bool*) {
        seen.push_back(objectCast<NSString>(object)->utf8());
        list->removeAllObjects();
        list->addObject(NS("z"));
    });
    EXPECT_EQ(seen, (std::vector<std::string> { "a", "b" })) << "changes made by the block do not disturb the walk";
    EXPECT_EQ(texts(list.get()), (std::vector<std::string> { "z" }));
}

TEST(NSMutableArray, RefusesNullAndBadIndexes)
{
    support::DiagnosticCapture diagnostics;
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(2);
    // Three refusals on an empty list: a null object, an insert past the end and a removal with
    // nothing there. The capacity of 2 is only room, so index 1 is still out of range.
    list->addObject(nullptr);
    list->insertObject(NS("x"), 1);
    list->removeObjectAtIndex(0);
    EXPECT_EQ(list->count(), 0u) << "nothing was added or removed";
    EXPECT_EQ(diagnostics.lines.size(), 3u);

    list->addObject(NS("a"));
    list->insertObject(NS("b"), 0);
    // The list is b, a at this point, so 2 equals its count. Inserting there is allowed and
    // appends.
    list->insertObject(NS("c"), 2);
    EXPECT_EQ(texts(list.get()), (std::vector<std::string> { "b", "a", "c" }));
    list->removeObjectAtIndex(1);
    list->removeObject(NSString::stringWithUTF8String("c").get());
    EXPECT_EQ(texts(list.get()), (std::vector<std::string> { "b" })) << "removeObject matches by equality, not identity";
}

TEST(NSArray, ContainmentEqualityAndCopies)
{
    Ref<NSArray> a = NSArray::arrayWithObjects({ NS("x"), NSNumber::numberWithInt(2).get() });
    EXPECT_TRUE(a->containsObject(NSString::stringWithUTF8String("x").get()));
    // The array holds the integer 2 and is searched with the double 2.0, so the search has to
    // compare by value across number kinds.
    EXPECT_EQ(a->indexOfObject(NSNumber::numberWithDouble(2.0).get()), 1u);
    EXPECT_EQ(a->indexOfObject(NS("y")), NSNotFound);

    Ref<NSMutableArray> b = a->mutableCopy();
    EXPECT_TRUE(a->isEqual(b.get()));
    b->addObject(NS("y"));
    EXPECT_EQ(a->count(), 2u) << "a mutable copy is independent";
    EXPECT_FALSE(a->isEqual(b.get()));

    // Copying a mutable array gives an immutable one with the same three elements: x, 2 and y.
    Ref<NSArray> frozen = b->copy();
    b->removeAllObjects();
    EXPECT_EQ(frozen->count(), 3u) << "the copy of a mutable array does not follow it";
    EXPECT_FALSE(frozen->isKindOfClass(NSMutableArray::staticClass()));
}

TEST(NSArray, Description)
{
    // Each element stands on its own line, indented by four spaces, with a comma after all but the
    // last.
    EXPECT_EQ(NSArray::arrayWithObjects({ NS("a"), NSNumber::numberWithInt(1).get() })->description()->utf8(), "(\n    a,\n    1\n)");
    EXPECT_EQ(NSArray::array()->description()->utf8(), "()");
}

}
