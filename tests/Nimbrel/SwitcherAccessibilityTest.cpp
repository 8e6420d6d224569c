// What the switcher's views tell the screen reader: the cells, the stack cell, the three buttons
// and the card, the order they are read in, and the announcements while the finger moves.

#include "NimbrelTestSupport.h"

#include <uikit/UIAccessibility.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>
#include <UI/Router/RouterView.h>

#include <vector>

using namespace nimbrel::test;

namespace {

constexpr unsigned long long tracking = 2;

// What is read out for one element. The defaulted equality covers both fields, so two whole
// vectors can be compared at once, order included.
struct Read {
    std::string label;
    UIAccessibilityTraits traits;
    bool operator==(const Read&) const = default;
};

// Lets googletest print a mismatch in readable form. It is found through the namespace of Read, so
// it has to stay in the same one.
std::ostream& operator<<(std::ostream& out, const Read& read) { return out << '"' << read.label << "\" traits " << read.traits; }

// Keeps the order in which the elements are read. A missing label becomes a visible placeholder,
// so it cannot be mistaken for an empty one.
std::vector<Read> readAll(UIView* root)
{
    std::vector<Read> out;
    for (const uikit::AccessibilityElement& element : uikit::accessibilityElements(root))
        out.push_back({ element.label ? element.label->utf8() : "(no label)", element.traits });
    return out;
}

class SwitcherAccessibilityTest : public NimbrelTest {
protected:
    void SetUp() override
    {
        NimbrelTest::SetUp();
        // The observer is shared by the whole program, so the earlier one is kept for TearDown().
        // Other notifications are ignored, which leaves m_announced with the spoken texts alone.
        m_previousObserver = uikit::setAccessibilityObserver([this](UIAccessibilityNotifications notification, Object* argument) {
            if (notification == UIAccessibilityAnnouncementNotification)
                m_announced.push_back(text(objectCast<NSString>(argument)));
        });
        // The screen reader reads only what is on screen: a window shows once it is made visible.
        m_window->makeKeyAndVisible();
        m_router = makeRouter();
    }

    // Undoes the global settings before the base class cleans up. The observer captures this
    // fixture, so leaving it installed would let a later notification write into a destroyed
    // object.
    void TearDown() override
    {
        uikit::setVoiceOverRunning(false);
        uikit::setAccessibilityObserver(std::move(m_previousObserver));
        NimbrelTest::TearDown();
    }

    // Puts the finger on the middle of a view. The frame is in the router's coordinates, so the
    // router's origin is added to reach the window's; this holds only for direct subviews of the
    // router.
    void gesture(UIView* view, unsigned long long phase = tracking, bool interactionEnabled = true)
    {
        CGRect frame = view->frame();
        CGPoint inWindow = CGPointMake(CGRectGetMidX(frame) + routerFrame.origin.x, CGRectGetMidY(frame) + routerFrame.origin.y);
        m_router->handleGestureWithPosition(inWindow, phase, interactionEnabled);
    }

    Ref<RouterView> m_router;
    std::vector<std::string> m_announced;

private:
    uikit::AccessibilityObserver m_previousObserver;
};

TEST_F(SwitcherAccessibilityTest, FiveCellsTheStackCellAndTheButtonsAreReadLeftToRight)
{
    Ref<NSArray> records = makeRecords(5);
    // Five records plus the frontmost application make the 6 that the stack cell reads out.
    m_router->updateCellsWithNewApplications(records.get(), true);

    // The first record stands in the rightmost cell, so the circle reads from the last record;
    // the stack cell takes the slot left of the cells.
    const std::vector<Read> expected {
        { "6 apps", UIAccessibilityTraitStaticText },
        { "App 4", UIAccessibilityTraitButton },
        { "App 3", UIAccessibilityTraitButton },
        { "App 2", UIAccessibilityTraitButton },
        { "App 1", UIAccessibilityTraitButton },
        { "App 0", UIAccessibilityTraitButton },
        { "Previous app", UIAccessibilityTraitButton },
        { "Search", UIAccessibilityTraitButton },
        { "Close app", UIAccessibilityTraitButton },
    };
    EXPECT_EQ(readAll(m_router.get()), expected);

    std::vector<uikit::AccessibilityElement> elements = uikit::accessibilityElements(m_router.get());
    ASSERT_EQ(elements.size(), expected.size());
    // Compares neighbours from the stack cell (0) to App 0 (5), five pairs in all. The buttons are
    // left out because they are not part of that left-to-right run.
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_LT(CGRectGetMidX(elements[i - 1].frame), CGRectGetMidX(elements[i].frame)) << "element " << i;
    EXPECT_EQ(elements[1].frame.size.width, 60) << "a cell's frame in the window";
    EXPECT_EQ(elements[6].frame.size.width, 48) << "a button's frame in the window";
}

TEST_F(SwitcherAccessibilityTest, TheStackCellSaysHowManyApplicationsItCounts)
{
    struct Case {
        std::size_t records;
        bool includingFrontMost;
        const char* label;
    };
    // The count is the number of records, plus one when the frontmost application is included: 0
    // and true give 1, which takes the singular, while 7 and false give 7.
    for (const Case& c :
        { Case { 0, false, "No apps" }, Case { 0, true, "1 app" }, Case { 1, true, "2 apps" }, Case { 7, false, "7 apps" } }) {
        SCOPED_TRACE(c.label);
        Ref<NSArray> records = makeRecords(c.records);
        m_router->updateCellsWithNewApplications(records.get(), c.includingFrontMost);
        // Fetched again in each pass, since the router can replace its stack cell and an old
        // pointer would then be stale.
        RouterReusableCellView* stack = m_router->staticRouterStackCell();
        EXPECT_TRUE(stack->isAccessibilityElement());
        EXPECT_EQ(text(stack->accessibilityLabel()), c.label);
    }
    // This cell never joins a router or a window, so its label has to come from the starting count
    // alone.
    Ref<RouterReusableCellView> fresh = make<RouterReusableCellView>();
    fresh->initStaticCellWithColor(UIColor::systemGrayColor());
    EXPECT_EQ(text(fresh->accessibilityLabel()), "No apps") << "a new stack cell counts 0";
}

TEST_F(SwitcherAccessibilityTest, ADisabledPreviousApplicationButtonIsReadAsDimmed)
{
    // Before the first population the list is empty and the button disabled.
    std::vector<Read> read = readAll(m_router.get());
    // The stack cell and the three buttons. Once a record is filled in, its cell is read second
    // and the previous button moves from index 1 to 2.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[1], (Read { "Previous app", UIAccessibilityTraitButton | UIAccessibilityTraitNotEnabled }));

    Ref<NSArray> records = makeRecords(1);
    m_router->updateCellsWithNewApplications(records.get(), false);
    read = readAll(m_router.get());
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[2], (Read { "Previous app", UIAccessibilityTraitButton }));
}

TEST_F(SwitcherAccessibilityTest, RefilledCellsReadTheirNewRecords)
{
    m_router->updateCellsWithNewApplications(makeRecords(2).get(), false);
    Ref<NSMutableArray> others = NSMutableArray::array();
    others->addObject(makeRecord("com.example.maps", "Maps"));
    others->addObject(makeRecord("com.example.clock", "Clock"));
    // The same number of records as before, so the count alone would not reveal a cell still
    // reading its old name. Reading runs from the last record, hence Clock before Maps.
    m_router->updateCellsWithNewApplications(others.get(), false);
    std::vector<Read> read = readAll(m_router.get());
    ASSERT_GE(read.size(), 3u);
    EXPECT_EQ(read[1].label, "Clock");
    EXPECT_EQ(read[2].label, "Maps");
}

TEST_F(SwitcherAccessibilityTest, TheElementUnderTheFingerIsAnnouncedWhenItChanges)
{
    Ref<NSArray> records = makeRecords(3);
    m_router->updateCellsWithNewApplications(records.get(), true);
    std::vector<RouterReusableCellView*> list = cells(m_router.get());
    ASSERT_EQ(list.size(), 3u);

    // Moves onto a cell while the screen reader is off. The next gesture goes to a different cell,
    // so it counts as a fresh entry once the reader is on.
    gesture(list[2]);
    EXPECT_TRUE(m_announced.empty()) << "with the screen reader off nothing is said";

    uikit::setVoiceOverRunning(true);
    gesture(list[1]);
    gesture(list[1]);
    // The cell list runs opposite to the records: with three of them, list[0] holds App 2 and
    // list[2] holds App 0.
    gesture(list[0]);
    gesture(m_router->staticRouterStackCell());
    gesture(m_router->searchButton());
    gesture(m_router->searchButton());
    // With interaction disabled the button is not highlighted, so it is neither announced nor
    // tapped; the light tap counted below comes from the search button.
    gesture(m_router->goToPreviousAppButton(), tracking, false);
    EXPECT_EQ(m_announced, (std::vector<std::string> { "App 1", "App 2", "4 apps", "Search" }))
        << "once per entry, for cells, the stack cell and a highlighted button";
    // Announcements come on top of the haptics and do not replace them. Staying on the search
    // button for a second gesture adds no further tap.
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleMedium), 1u) << "the stack cell still taps";
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleLight), 1u) << "the search button still taps";
}

TEST_F(SwitcherAccessibilityTest, TheCardReadsItsRecordAndIsSkippedWhileTransparent)
{
    Ref<NimbrelApplicationLayoutContainer> card = make<NimbrelApplicationLayoutContainer>();
    card->init();
    card->setFrame(CGRectMake(16, 63, 358, 341));
    m_window->addSubview(card);
    EXPECT_TRUE(card->isAccessibilityElement());

    Ref<NimbrelApplicationLayoutStruct> notes = makeRecord("com.example.notes", "Notes");
    card->updateWithLayoutStruct(notes.get());
    Ref<NSString> label = msgSend<Ref<NSString>>(card, NIM_SEL("accessibilityLabel"));
    EXPECT_EQ(text(label.get()), "Notes, com.example.notes");
    // Gives the card time to appear before it is read from the screen; the label above is already
    // right without waiting.
    advance(0.5);
    EXPECT_EQ(readAll(card.get()), (std::vector<Read> { { "Notes, com.example.notes", UIAccessibilityTraitStaticText } }))
        << "one element: its labels are not read apart";

    card->updateWithLayoutStruct(nullptr);
    EXPECT_FALSE(msgSend<Ref<NSString>>(card, NIM_SEL("accessibilityLabel")));
    // Checked before the clock moves, so the card must drop out of the reading as soon as its
    // record is taken away, not when a fade has finished.
    EXPECT_TRUE(readAll(card.get()).empty()) << "a card at alpha 0 is not read";
    advance(0.5);
}

}
