/*
 * Checks how the switcher's list of layouts changes when applications are launched or deleted and
 * when the whole list is replaced. The tests build a model from nested string vectors, change it
 * through its C++ methods, and mostly turn the result back into the same nested form, so that
 * start and expected lists compare directly, order included, with the head first. That reading
 * back goes through selectors, so those comparisons also depend on the run-time path answering
 * correctly.
 */
#include <springboard/SBAppSwitcherModel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Layouts = std::vector<std::vector<std::string>>;

// Each inner vector becomes one layout, in the order given; an empty one makes a layout without
// items, which some cases need. Setting the list whole keeps the starting state independent of the
// launch code under test.
Ref<SBAppSwitcherModel> modelWith(const Layouts& layouts)
{
    Ref<SBAppSwitcherModel> model = make<SBAppSwitcherModel>();
    Ref<NSMutableArray> list = NSMutableArray::array();
    for (auto& items : layouts)
        list->addObject(SBAppLayout::layoutWithBundleIdentifiers(items));
    model->setLayouts(list.get());
    return model;
}

// The layouts as bundle identifiers, read back through allItems as the extension reads them.
Layouts contents(SBAppSwitcherModel* model)
{
    Layouts out;
    Ref<NSArray> recent = msgSend<Ref<NSArray>>(model, NIM_SEL("recentAppLayouts"));
    // No list and an empty list both come back as empty Layouts, so a test that must tell null
    // from empty asks recentAppLayouts directly.
    if (!recent)
        return out;
    for (auto& layout : *recent) {
        std::vector<std::string> items;
        Ref<NSArray> all = msgSend<Ref<NSArray>>(layout.get(), NIM_SEL("allItems"));
        for (auto& item : *all) {
            Ref<NSString> identifier = msgSend<Ref<NSString>>(item.get(), NIM_SEL("bundleIdentifier"));
            items.push_back(identifier ? identifier->utf8() : "(null)");
        }
        out.push_back(items);
    }
    return out;
}

TEST(SBAppSwitcherModel, HasNoListBeforeItsFirstLayoutAndAnEmptyOneAfterTheLastGoes)
{
    Ref<SBAppSwitcherModel> model = make<SBAppSwitcherModel>();
    EXPECT_FALSE(model->recentAppLayouts()) << "null before SpringBoard has any layout";
    // A launch has to work on a model that has no list yet; it makes the single layout that the
    // deletion below takes out.
    model->bringApplicationToFront(NS("com.example.mail"));
    ASSERT_TRUE(model->recentAppLayouts());
    EXPECT_EQ(model->removeLayoutsShowing(NS("com.example.mail")), 1u);
    Ref<NSArray> after = model->recentAppLayouts();
    ASSERT_TRUE(after) << "once it had layouts, the switcher answers a list, empty or not";
    EXPECT_EQ(after->count(), 0u);
}

// The array taken before the deletion is held across it: it keeps its two layouts while a fresh
// call answers one. A caller can therefore go on reading its answer while the model changes.
TEST(SBAppSwitcherModel, RecentLayoutsAreACopyThatLaterChangesDoNotDisturb)
{
    Ref<SBAppSwitcherModel> model = modelWith({ { "a" }, { "b" } });
    Ref<NSArray> before = model->recentAppLayouts();
    model->removeLayoutsShowing(NS("a"));
    EXPECT_EQ(before->count(), 2u);
    EXPECT_EQ(model->recentAppLayouts()->count(), 1u);
}

TEST(SBAppSwitcherModel, LaunchesMoveTheApplicationsLayoutToTheHeadOrMakeANewOne)
{
    struct Case {
        const char* what;
        Layouts start;
        const char* launched;
        Layouts expected;
    };
    // The whole order is compared because a launch must leave the other layouts in their relative
    // order: a, b, c with c launched gives c, a, b. Where both { c } and { c, b } show c, the
    // earlier one moves and the later keeps its place behind a.
    Case cases[] = {
        { "a layout further down moves to the head", { { "a" }, { "b" }, { "c" } }, "c", { { "c" }, { "a" }, { "b" } } },
        { "the head stays the head", { { "a" }, { "b" } }, "a", { { "a" }, { "b" } } },
        { "an application without a layout gets a one-item layout", { { "a" } }, "z", { { "z" }, { "a" } } },
        { "a split view that shows the application moves whole", { { "a" }, { "b", "c" } }, "c", { { "b", "c" }, { "a" } } },
        { "only the first layout that shows it moves", { { "a" }, { "c" }, { "c", "b" } }, "c", { { "c" }, { "a" }, { "c", "b" } } },
        { "layouts without items stay where they are", { {}, { "a" } }, "a", { { "a" }, {} } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<SBAppSwitcherModel> model = modelWith(c.start);
        model->bringApplicationToFront(NSString::stringWithUTF8String(c.launched).get());
        EXPECT_EQ(contents(model.get()), c.expected);
    }
}

TEST(SBAppSwitcherModel, DeletionTakesOutEveryLayoutThatShowsTheApplication)
{
    struct Case {
        const char* what;
        Layouts start;
        const char* deleted;
        Layouts expected;
        NSUInteger removed;
    };
    // The removed number counts layouts, not items: in the second case three of the four show a,
    // and { c } stays. The expected { {} } in the last case is a list of one layout without items,
    // not an empty list.
    Case cases[] = {
        { "one layout", { { "a" }, { "b" } }, "a", { { "b" } }, 1 },
        { "every layout, wherever the application stands in it", { { "a" }, { "b", "a" }, { "a", "c" }, { "c" } }, "a", { { "c" } }, 3 },
        { "an application without layouts", { { "a" } }, "z", { { "a" } }, 0 },
        { "a layout without items shows no application", { {}, { "a" } }, "a", { {} }, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<SBAppSwitcherModel> model = modelWith(c.start);
        EXPECT_EQ(model->removeLayoutsShowing(NSString::stringWithUTF8String(c.deleted).get()), c.removed);
        EXPECT_EQ(contents(model.get()), c.expected);
    }
    Ref<SBAppSwitcherModel> model = modelWith({ { "a" } });
    EXPECT_EQ(model->removeLayoutsShowing(nullptr), 0u) << "a null identifier deletes nothing";
    EXPECT_EQ(contents(model.get()), (Layouts { { "a" } }));
}

// A deletion stops once it has found every layout the model counted for the application, so
// the counts must follow every change of the list: launches, layouts added at the head, a
// replaced list, and split layouts that went with another application's deletion.
TEST(SBAppSwitcherModel, DeletionsFindEveryLayoutAfterLaunchesAndEarlierDeletions)
{
    // The second layout holds a twice but is one layout, so deleting a must answer 2, not 3.
    Ref<SBAppSwitcherModel> model = modelWith({ { "a", "b" }, { "a", "a" }, { "c" } });
    EXPECT_EQ(model->removeLayoutsShowing(NS("a")), 2u);
    EXPECT_EQ(model->removeLayoutsShowing(NS("b")), 0u) << "b's only layout went with a's";
    // Only { c } is left here. The launch of b puts a new layout in front of it, then the launch
    // of c moves the existing one back to the head.
    model->bringApplicationToFront(NS("b"));
    model->bringApplicationToFront(NS("c"));
    EXPECT_EQ(contents(model.get()), (Layouts { { "c" }, { "b" } }));
    // The list is now { c, b }, { c }, { b }. Deleting c takes the first two, and b's count must
    // drop from two to one with the split layout.
    model->addLayoutToFront(SBAppLayout::layoutWithBundleIdentifiers({ "c", "b" }));
    EXPECT_EQ(model->removeLayoutsShowing(NS("c")), 2u);
    EXPECT_EQ(contents(model.get()), (Layouts { { "b" } }));
    EXPECT_EQ(model->removeLayoutsShowing(NS("b")), 1u);
    model->setLayouts(NSArray::arrayWithObjects({ SBAppLayout::layoutWithBundleIdentifiers({ "d" }).get() }).get());
    EXPECT_EQ(model->removeLayoutsShowing(NS("b")), 0u) << "a replaced list forgets the old counts";
    EXPECT_EQ(model->removeLayoutsShowing(NS("d")), 1u);
}

}
