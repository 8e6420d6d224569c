/*
 * Gives sbsim::dumpFields known state and compares the JSON it returns, then checks the numbering
 * of records that the dump relies on. Exported variables play an extension's module state: a test
 * points them at fake objects, the fixture opens the program itself with dlopen, and the dump
 * reaches the variables through ExtensionSymbols and asks the objects for values by selector. The
 * remaining fields come from the shared SBWorkspace, which the fixture fills before a test and
 * resets after it. RecordNumbers::shared() lasts for the whole run, so its count carries over from
 * one test to the next.
 */
#include "Dump.h"

#include "ExtensionSymbols.h"
#include "RecordNumbers.h"

#include <foundation/Foundation.h>
#include <quartz/AffineTransform.h>
#include <springboard/SpringBoardClasses.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

// A stand-in for an extension's module state, exported by this program as an extension exports
// it: object references one pointer wide, and flags.
extern "C" {
// C linkage and default visibility let the variables be found by their plain names in the running
// program; a renamed or hidden one would read as not exported. The pointers own nothing, so the
// Refs in a test body have to keep the objects alive during the dump.
__attribute__((visibility("default"))) Object* router = nullptr;
__attribute__((visibility("default"))) Object* container = nullptr;
__attribute__((visibility("default"))) Object* nimbrelBackgroundBlurView = nullptr;
__attribute__((visibility("default"))) Object* appLayouts = nullptr;
__attribute__((visibility("default"))) Object* mutableReusableContainersData = nullptr;
// The flags do not all hold the same value, so the expected JSON tells a false that was read from
// a null that stands for no export.
__attribute__((visibility("default"))) bool isEnabled = true;
__attribute__((visibility("default"))) bool nimbrelViewIsInitialized = true;
__attribute__((visibility("default"))) bool handleRouterGestures = false;
// routerViewIsPresented is left out on purpose: a flag the extension does not export is null.
}

namespace {

// Views that answer what the dump asks, with fixed values.
class FakeRecord : public NSObject {
public:
    // The static local builds the class at the first call and returns the same Class afterwards,
    // so the name is registered once. The string given to method<> is the selector a caller must
    // send; the template argument is the function that answers it.
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<FakeRecord>("DumpTestRecord", NSObject::staticClass())
                               .method<&FakeRecord::appBundleID>("appBundleID")
                               .build();
        return cls;
    }
    // The pointer is borrowed from m_id and is good for as long as the record holds that string.
    NSString* appBundleID() const { return m_id.get(); }
    Ref<NSString> m_id;
};

// Serves both as a cell in the router's list, where the dump shows its record, and as the stack
// cell, where it shows the counter instead.
class FakeCell : public NSObject {
public:
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<FakeCell>("DumpTestCell", NSObject::staticClass())
                               .method<&FakeCell::center>("center")
                               .method<&FakeCell::layoutStruct>("layoutStruct")
                               .method<&FakeCell::borderLayer>("borderLayer")
                               .method<&FakeCell::applicationsCounter>("applicationsCounter")
                               .build();
        return cls;
    }
    CGPoint center() const { return m_center; }
    Object* layoutStruct() const { return m_record.get(); }
    Object* borderLayer() const { return m_border.get(); }
    unsigned long long applicationsCounter() const { return m_counter; }

    CGPoint m_center;
    Ref<Object> m_record;
    // Its presence is what counts: a plain NSObject here is enough for "selected":true, and null
    // gives false.
    Ref<Object> m_border;
    unsigned long long m_counter { 0 };
};

class FakeButton : public NSObject {
public:
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<FakeButton>("DumpTestButton", NSObject::staticClass())
                               .method<&FakeButton::isEnabled>("isEnabled")
                               .method<&FakeButton::isHighlighted>("isHighlighted")
                               .build();
        return cls;
    }
    bool isEnabled() const { return m_enabled; }
    bool isHighlighted() const { return m_highlighted; }
    // Left alone, a button dumps as {"enabled":true,"highlighted":false}. The test changes a
    // different flag on the search and close buttons, so mixing up buttons or flags would change
    // the text.
    bool m_enabled { true };
    bool m_highlighted { false };
};

// The dump shows a label's text and not the label itself: a card's applicationNameLabel whose text
// is "Notes" gives "name":"Notes".
class FakeLabel : public NSObject {
public:
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<FakeLabel>("DumpTestLabel", NSObject::staticClass()).method<&FakeLabel::text>("text").build();
        return cls;
    }
    NSString* text() const { return m_text.get(); }
    Ref<NSString> m_text;
};

class FakeRouter : public NSObject {
public:
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<FakeRouter>("DumpTestRouter", NSObject::staticClass())
                               .method<&FakeRouter::alpha>("alpha")
                               .method<&FakeRouter::transform>("transform")
                               .method<&FakeRouter::bounds>("bounds")
                               .method<&FakeRouter::reusableRouterCells>("reusableRouterCells")
                               .method<&FakeRouter::staticRouterStackCell>("staticRouterStackCell")
                               .method<&FakeRouter::goToPreviousAppButton>("goToPreviousAppButton")
                               .method<&FakeRouter::searchButton>("searchButton")
                               .method<&FakeRouter::closeAppButton>("closeAppButton")
                               .build();
        return cls;
    }
    double alpha() const { return m_alpha; }
    CGAffineTransform transform() const { return m_transform; }
    // The centre, 300 / 2 = 150 each way, is what the cells' offsets are measured from. Changing
    // this size changes each expected offset.
    CGRect bounds() const { return CGRectMake(0, 0, 300, 300); }
    NSArray* reusableRouterCells() const { return m_cells.get(); }
    Object* staticRouterStackCell() const { return m_stack.get(); }
    Object* goToPreviousAppButton() const { return m_previous.get(); }
    Object* searchButton() const { return m_search.get(); }
    Object* closeAppButton() const { return m_close.get(); }

    double m_alpha { 1 };
    CGAffineTransform m_transform;
    // A null list is dumped as "cells":null, which the last part of the big test relies on.
    Ref<NSArray> m_cells;
    Ref<Object> m_stack, m_previous, m_search, m_close;
};

// A card answers alpha and its record and labels; a blur only its alpha.
class FakeCard : public NSObject {
public:
    static Class staticClass()
    {
        // No selector for a size or a row is registered, so those fields of the card are null even
        // though the card itself is there.
        static Class cls = rt::ClassBuilder<FakeCard>("DumpTestCard", NSObject::staticClass())
                               .method<&FakeCard::alpha>("alpha")
                               .method<&FakeCard::layoutStruct>("layoutStruct")
                               .method<&FakeCard::applicationNameLabel>("applicationNameLabel")
                               .method<&FakeCard::applicationBundleIDLabel>("applicationBundleIDLabel")
                               .build();
        return cls;
    }
    double alpha() const { return m_alpha; }
    Object* layoutStruct() const { return m_record.get(); }
    Object* applicationNameLabel() const { return m_name.get(); }
    Object* applicationBundleIDLabel() const { return m_id.get(); }
    double m_alpha { 1 };
    Ref<Object> m_record, m_name, m_id;
};

class FakeBlur : public NSObject {
public:
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<FakeBlur>("DumpTestBlur", NSObject::staticClass()).method<&FakeBlur::alpha>("alpha").build();
        return cls;
    }
    double alpha() const { return 0.7; }
};

// The new record has no number yet. It gets one through RecordNumbers::assign or from the hooked
// maker; until then the dump has null to show for it.
Ref<FakeRecord> record(const char* id)
{
    Ref<FakeRecord> r = make<FakeRecord>();
    r->m_id = NSString::stringWithUTF8String(id);
    return r;
}

Ref<FakeLabel> label(const char* text)
{
    Ref<FakeLabel> l = make<FakeLabel>();
    l->m_text = NSString::stringWithUTF8String(text);
    return l;
}

// m_symbols looks names up through m_self, so it is for use between SetUp, which opens the handle,
// and TearDown, which closes it.
class DumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SBWorkspace* workspace = SBWorkspace::shared();
        // The workspace is shared by the whole process, so whatever an earlier test left is
        // dropped before the applications are installed.
        workspace->reset();
        for (const char* id : { "com.example.mail", "com.example.notes" })
            workspace->applications()->installApplication(
                make<SBApplication>(NSString::stringWithUTF8String(id).get(), NS("App"), nullptr).get());
        // The order of the launches matters: mail comes last, so it is front-most and stands
        // before notes in the switcher, as the tests expect.
        workspace->launchApplication(NS("com.example.notes"));
        workspace->launchApplication(NS("com.example.mail"));
        // This program's own exports stand for a loaded extension's.
        m_self = dlopen(nullptr, RTLD_NOW);
        m_symbols.addHandle(m_self);
    }
    void TearDown() override
    {
        // The test body's Refs are gone by now, so the exports would point at freed objects;
        // clearing them keeps the next dump from following them.
        router = container = nimbrelBackgroundBlurView = appLayouts = mutableReusableContainersData = nullptr;
        SBWorkspace::shared()->reset();
        dlclose(m_self);
    }

    void* m_self { nullptr };
    sbsim::ExtensionSymbols m_symbols;
};

TEST_F(DumpTest, WithoutAnExtensionItsFieldsAreNullAndSpringBoardsStateIsShown)
{
    // No handle is added, so the fields are null although this program does export the variables:
    // the lookup goes through added handles alone.
    sbsim::ExtensionSymbols none;
    nlohmann::ordered_json dump = sbsim::dumpFields("start", none, sbsim::RecordNumbers::shared());
    // ordered_json keeps the order of insertion, so this comparison of the whole text fixes the
    // order of the keys as well as their values.
    EXPECT_EQ(dump.dump(),
        R"({"label":"start","flags":{"isEnabled":null,"nimbrelViewIsInitialized":null,"handleRouterGestures":null,)"
        R"("routerViewIsPresented":null},"frontMost":"com.example.mail","nowPlaying":null,)"
        R"("switcher":["com.example.mail","com.example.notes"],"appLayouts":null,"cache":null,"router":null,"card":null,"blur":null,"deck":null,"springboard":{"shows":null,"carried":null},"appearance":"light",)"
        R"("reduceMotion":false,"voiceOver":false})");
}

// The offsets are the cells' centres less the router's centre (150, 150), rounded to two
// decimals: (188.824, 5.113) is (38.82, -144.89). Records are known by their numbers.
TEST_F(DumpTest, ReadsTheExtensionsStateWhereItLivesThroughItsExportsAndSelectors)
{
    // Numbers depend on what ran earlier in the process, so the test keeps the ones assign returns
    // and compares against those instead of fixed figures.
    sbsim::RecordNumbers& numbers = sbsim::RecordNumbers::shared();
    Ref<FakeRecord> notes = record("com.example.notes");
    Ref<FakeRecord> stale = record("com.example.mail");
    std::uint64_t notesNumber = numbers.assign(notes.get());
    std::uint64_t staleNumber = numbers.assign(stale.get());
    ASSERT_EQ(staleNumber, notesNumber + 1) << "numbers count up";

    Ref<FakeCell> cell = make<FakeCell>();
    cell->m_center = CGPointMake(188.824, 5.113);
    cell->m_record = notes.get();
    Ref<FakeCell> selected = make<FakeCell>();
    // This cell has no record, so its record and bundleID are null, and its offset is (150 - 150,
    // 0 - 150) = (0, -150).
    selected->m_center = CGPointMake(150, 0);
    // The temporary Ref lives until the end of the statement, by which time m_border holds its own
    // reference.
    selected->m_border = make<NSObject>().get();
    Ref<FakeCell> stack = make<FakeCell>();
    // Mirrors the first cell: 111.176 - 150 = -38.824 becomes -38.82, which also shows rounding of
    // a negative offset.
    stack->m_center = CGPointMake(111.176, 5.113);
    stack->m_counter = 2;
    Ref<FakeRouter> fakeRouter = make<FakeRouter>();
    // The halved scale is reported under "scale" and leaves the offsets alone: 38.82 is not halved
    // to 19.41.
    fakeRouter->m_transform = CGAffineTransformMakeScale(0.5, 0.5);
    fakeRouter->m_cells = NSArray::arrayWithObjects({ cell.get(), selected.get() });
    fakeRouter->m_stack = stack.get();
    fakeRouter->m_previous = make<FakeButton>().get();
    Ref<FakeButton> search = make<FakeButton>();
    search->m_highlighted = true;
    fakeRouter->m_search = search.get();
    Ref<FakeButton> close = make<FakeButton>();
    close->m_enabled = false;
    fakeRouter->m_close = close.get();
    Ref<FakeCard> card = make<FakeCard>();
    card->m_record = notes.get();
    card->m_name = label("Notes").get();
    card->m_id = label("com.example.notes").get();
    Ref<FakeBlur> blur = make<FakeBlur>();
    Ref<NSMutableDictionary> cache = make<NSMutableDictionary>();
    cache->setObject(notes, NS("com.example.notes"));
    // An object that was not given a number still keeps its key in the dump, with null as the
    // value.
    cache->setObject(make<NSObject>(), NS("com.example.unnumbered"));
    // The layouts are the switcher's own, so the dump has to find the bundle identifiers inside
    // real layout objects.
    Ref<NSArray> layouts = SBWorkspace::shared()->switcher()->recentAppLayouts();

    // From here the dump can see the objects. The local Refs above own them and outlast both calls
    // to dumpFields.
    router = fakeRouter.get();
    container = card.get();
    nimbrelBackgroundBlurView = blur.get();
    appLayouts = layouts.get();
    mutableReusableContainersData = cache.get();

    nlohmann::ordered_json dump = sbsim::dumpFields("shown", m_symbols, numbers);
    std::string n = std::to_string(notesNumber);
    EXPECT_EQ(dump["flags"].dump(),
        R"({"isEnabled":true,"nimbrelViewIsInitialized":true,"handleRouterGestures":false,"routerViewIsPresented":null})");
    EXPECT_EQ(dump["appLayouts"].dump(), R"(["com.example.mail","com.example.notes"])");
    EXPECT_EQ(dump["cache"].dump(), R"({"com.example.notes":)" + n + R"(,"com.example.unnumbered":null})");
    // nlohmann prints a double of 1 as 1.0, so "alpha":1 and "center":[0,-150] also require that
    // whole values go in as integers.
    EXPECT_EQ(dump["router"].dump(),
        R"({"alpha":1,"scale":[0.5,0.5],"cells":[{"center":[38.82,-144.89],"record":)" + n
            + R"(,"bundleID":"com.example.notes","selected":false},{"center":[0,-150],"record":null,"bundleID":null,"selected":true}],)"
              R"("stack":{"center":[-38.82,-144.89],"counter":2,"counterDrawn":null,"selected":false},)"
              R"("buttons":{"previous":{"enabled":true,"highlighted":false},"search":{"enabled":true,"highlighted":true},"close":{"enabled":false,"highlighted":false}}})");
    EXPECT_EQ(dump["card"].dump(),
        R"({"alpha":1,"record":)" + n
            + R"(,"name":"Notes","bundleID":"com.example.notes",)"
              R"("size":null,"row":{"icon":null,"name":null,"bundleID":null}})");
    EXPECT_EQ(dump["blur"].dump(), R"({"alpha":0.7})");

    // What the extension holds is read at the moment of the dump, not copied before.
    fakeRouter->m_cells = nullptr;
    card->m_alpha = 0;
    // The exports are not assigned again: the same router and card are read a second time, and the
    // changes made to them since must show.
    nlohmann::ordered_json later = sbsim::dumpFields("hidden", m_symbols, numbers);
    EXPECT_TRUE(later["router"]["cells"].is_null()) << "no cell list";
    EXPECT_EQ(later["card"]["alpha"], 0);
}

// Objects that do not answer a selector give null for that field, without a call.
TEST_F(DumpTest, FieldsOfObjectsThatDoNotAnswerAreNull)
{
    Ref<NSObject> plain = make<NSObject>();
    // One plain object stands in both places. An export that points at something gives an object
    // whose fields are null, while the blur, whose export is null, is null as a whole.
    router = plain.get();
    container = plain.get();
    nlohmann::ordered_json dump = sbsim::dumpFields("plain", m_symbols, sbsim::RecordNumbers::shared());
    EXPECT_EQ(dump["router"].dump(),
        R"({"alpha":null,"scale":null,"cells":null,"stack":null,"buttons":{"previous":null,"search":null,"close":null}})");
    EXPECT_EQ(dump["card"].dump(),
        R"({"alpha":null,"record":null,"name":null,"bundleID":null,"size":null,"row":{"icon":null,"name":null,"bundleID":null}})");
    EXPECT_TRUE(dump["blur"].is_null());
}

// The record maker's results are numbered as they are made, 1 for the first, once each; a
// record is held weakly, and a null result gets no number.
Ref<Object> makeRecord(id, SEL, id application)
{
    // Gives the test a way to get a null record from the maker: a null application returns before
    // anything is made.
    if (!application)
        return nullptr;
    Ref<FakeRecord> r = make<FakeRecord>();
    r->m_id = msgSend<Ref<NSString>>(application, NIM_SEL("bundleIdentifier"));
    return r;
}

// The steps build on each other: install has to fail, then the method is added, then install has
// to succeed before the maker is called, because a record made earlier would not pass through the
// hook.
TEST(RecordNumbers, NumbersEachRecordTheExtensionsMakerReturns)
{
    sbsim::RecordNumbers& numbers = sbsim::RecordNumbers::shared();
    Class host = objc_getClass("SBFTouchPassThroughView");
    ASSERT_NE(host, nullptr);
    SEL maker = NIM_SEL("getPackedLayoutStructForApplication:");
    EXPECT_FALSE(numbers.install()) << "nothing to hook before an extension adds the maker";
    // The type string "@@:@" reads as an object returned, then self, the selector and one object
    // argument, which matches makeRecord's signature.
    class_addMethod(host, maker, rt::makeIMP<&makeRecord>(), "@@:@");
    ASSERT_TRUE(numbers.install());
    EXPECT_TRUE(numbers.install()) << "a second install hooks nothing more";

    // Earlier tests may have numbered records already, so the expectations are relative: with 2
    // counted before, the next two records get 3 and 4.
    std::uint64_t before = numbers.count();
    Ref<Object> view = host->createInstance();
    Ref<SBApplication> mail = make<SBApplication>(NS("com.example.mail"), NS("Mail"), nullptr);
    Ref<Object> first = msgSend<Ref<Object>>(view, maker, mail.get());
    Ref<Object> second = msgSend<Ref<Object>>(view, maker, mail.get());
    // The call still goes through the hook, which has to pass the null on and leave the count as
    // it was.
    EXPECT_FALSE(msgSend<Ref<Object>>(view, maker, static_cast<Object*>(nullptr)));
    EXPECT_EQ(numbers.numberOf(first.get()), before + 1);
    EXPECT_EQ(numbers.numberOf(second.get()), before + 2) << "two records of one application have two numbers";
    EXPECT_EQ(numbers.count(), before + 2) << "a null record is not numbered";
    // assign on a numbered record returns the number it has and does not take a new one.
    EXPECT_EQ(numbers.assign(first.get()), before + 1) << "a record keeps its number";

    WeakRef<Object> weakFirst = first;
    // This drops the last strong reference the test holds, so the weak one turns null unless the
    // numbering kept a reference of its own.
    first = nullptr;
    EXPECT_FALSE(weakFirst.get()) << "numbering does not keep a record alive";
    EXPECT_EQ(numbers.numberOf(second.get()), before + 2);
}

}
