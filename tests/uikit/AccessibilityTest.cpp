// Accessibility: the two settings and their notifications, the posts that reach the host only
// while the screen reader runs, what views, buttons and labels say of themselves, and the
// reading of a tree as the screen reader reads it.

#include "UIKitTestSupport.h"

namespace {

using namespace uikit_test;

// These tests drive the process-wide accessibility state and check it from the host's side and the
// screen reader's side. The fixture hooks two global callbacks around each test: one collects the
// names of posts to the default notification center, the other collects what the accessibility
// observer is told. The static helpers build small view trees, and labelsRead flattens a tree into
// the labels in reading order. The callbacks write into the fixture itself, so they must be taken
// out before it is destroyed.
class Accessibility : public UIKitTest {
public:
    // Names in the order of posting; a post without a name is kept as "(null)", so it still shows
    // in a comparison.
    std::vector<std::string> posted;
    // An argument that is not a string, null included, is stored as "(not a string)".
    std::vector<std::pair<UIAccessibilityNotifications, std::string>> heard;

    void SetUp() override
    {
        UIKitTest::SetUp();
        // Setting a watcher returns the one it replaces, which is kept for TearDown.
        m_previousWatcher = NSNotificationCenter::defaultCenter()->setPostWatcher(
            [this](NSString* name, Object*) { posted.push_back(name ? name->utf8() : "(null)"); });
        m_previousObserver = uikit::setAccessibilityObserver([this](UIAccessibilityNotifications notification, Object* argument) {
            auto* text = objectCast<NSString>(argument);
            heard.emplace_back(notification, text ? text->utf8() : "(not a string)");
        });
    }

    // Undoes SetUp in reverse. The settings outlive the fixture, so they go back to off here; the
    // first test expects to find them off. Any posts this causes still land in the vectors, which
    // are alive until the callbacks are replaced.
    void TearDown() override
    {
        uikit::setReduceMotionEnabled(false);
        uikit::setVoiceOverRunning(false);
        uikit::setAccessibilityObserver(std::move(m_previousObserver));
        NSNotificationCenter::defaultCenter()->setPostWatcher(std::move(m_previousWatcher));
        UIKitTest::TearDown();
    }

    // With a null parent the view is the root of a tree and the caller's Ref has to keep it. With
    // a parent, the tree holds the view too, which is why callers may drop the result.
    static Ref<UIView> viewAt(CGRect frame, UIView* parent)
    {
        Ref<UIView> view = make<UIView>()->initWithFrame(frame);
        if (parent)
            parent->addSubview(view);
        return view;
    }

    // The label is set explicitly, so a test can tell the buttons apart by the words read.
    static Ref<UIButton> buttonAt(CGRect frame, UIView* parent, const char* label)
    {
        Ref<UIButton> button = make<UIButton>()->init();
        button->setFrame(frame);
        button->setAccessibilityLabel(NSString::stringWithUTF8String(label).get());
        parent->addSubview(button);
        return button;
    }

    // Only the text is set: the words read for it come from the label's fallback to its text.
    static Ref<UILabel> labelAt(CGRect frame, UIView* parent, const char* text)
    {
        Ref<UILabel> label = make<UILabel>()->init();
        label->setFrame(frame);
        label->setText(NSString::stringWithUTF8String(text).get());
        parent->addSubview(label);
        return label;
    }

    // An element without a label gives "(no label)" instead of being left out, so the result has
    // one entry per element.
    static std::vector<std::string> labelsRead(UIView* root)
    {
        std::vector<std::string> labels;
        for (const uikit::AccessibilityElement& element : uikit::accessibilityElements(root))
            labels.push_back(element.label ? element.label->utf8() : "(no label)");
        return labels;
    }

private:
    // Filled by SetUp and moved out by TearDown, so these two hold something only while a test
    // runs.
    NSNotificationCenter::PostWatcher m_previousWatcher;
    uikit::AccessibilityObserver m_previousObserver;
};

TEST_F(Accessibility, SettingsAreOffUntilTheHostChangesThemAndEveryChangeIsPosted)
{
    EXPECT_FALSE(UIAccessibilityIsReduceMotionEnabled());
    EXPECT_FALSE(UIAccessibilityIsVoiceOverRunning());

    uikit::setReduceMotionEnabled(true);
    EXPECT_TRUE(UIAccessibilityIsReduceMotionEnabled());
    EXPECT_FALSE(UIAccessibilityIsVoiceOverRunning()) << "the settings are apart";
    // This repeats the value already set, so it must add nothing: the calls that change a value
    // are on, screen reader on, off, which makes three posts.
    uikit::setReduceMotionEnabled(true);
    uikit::setVoiceOverRunning(true);
    EXPECT_TRUE(UIAccessibilityIsVoiceOverRunning());
    uikit::setReduceMotionEnabled(false);
    EXPECT_FALSE(UIAccessibilityIsReduceMotionEnabled());

    EXPECT_EQ(posted,
        (std::vector<std::string> { "UIAccessibilityReduceMotionStatusDidChangeNotification",
            "UIAccessibilityVoiceOverStatusDidChangeNotification", "UIAccessibilityReduceMotionStatusDidChangeNotification" }))
        << "one post per change; setting the value it has posts nothing";
    EXPECT_EQ(UIAccessibilityReduceMotionStatusDidChangeNotification->utf8(), "UIAccessibilityReduceMotionStatusDidChangeNotification");
}

TEST_F(Accessibility, PostsReachTheHostOnlyWhileTheScreenReaderRuns)
{
    UIAccessibilityPostNotification(UIAccessibilityAnnouncementNotification, NS("unheard"));
    EXPECT_TRUE(heard.empty()) << "with the screen reader off nothing listens";

    uikit::setVoiceOverRunning(true);
    UIAccessibilityPostNotification(UIAccessibilityAnnouncementNotification, NS("Notes"));
    // A null argument still reaches the observer while the screen reader runs.
    UIAccessibilityPostNotification(UIAccessibilityLayoutChangedNotification, nullptr);
    uikit::setVoiceOverRunning(false);
    // Posted after the switch went off again, so of four posts just the middle two are heard.
    UIAccessibilityPostNotification(UIAccessibilityAnnouncementNotification, NS("unheard again"));

    using Heard = std::vector<std::pair<UIAccessibilityNotifications, std::string>>;
    EXPECT_EQ(heard,
        (Heard { { UIAccessibilityAnnouncementNotification, "Notes" }, { UIAccessibilityLayoutChangedNotification, "(not a string)" } }));
}

TEST_F(Accessibility, ViewsButtonsAndLabelsSayWhatTheyAre)
{
    Ref<UIView> plain = make<UIView>()->init();
    EXPECT_FALSE(plain->isAccessibilityElement());
    EXPECT_FALSE(plain->accessibilityLabel());
    EXPECT_EQ(plain->accessibilityTraits(), UIAccessibilityTraitNone);

    Ref<UIButton> button = make<UIButton>()->init();
    EXPECT_TRUE(msgSend<bool>(button, NIM_SEL("isAccessibilityElement")));
    EXPECT_EQ(msgSend<UIAccessibilityTraits>(button, NIM_SEL("accessibilityTraits")), UIAccessibilityTraitButton);
    button->setEnabled(false);
    EXPECT_EQ(
        msgSend<UIAccessibilityTraits>(button, NIM_SEL("accessibilityTraits")), UIAccessibilityTraitButton | UIAccessibilityTraitNotEnabled)
        << "a disabled control is read as dimmed";
    // Enabled again first, so that the next check sees the selected bit alone beside the button
    // bit.
    button->setEnabled(true);
    button->setSelected(true);
    EXPECT_EQ(
        msgSend<UIAccessibilityTraits>(button, NIM_SEL("accessibilityTraits")), UIAccessibilityTraitButton | UIAccessibilityTraitSelected);
    button->setSelected(false);
    msgSend<void>(button, NIM_SEL("setAccessibilityTraits:"), UIAccessibilityTraitLink);
    EXPECT_EQ(msgSend<UIAccessibilityTraits>(button, NIM_SEL("accessibilityTraits")), UIAccessibilityTraitLink)
        << "set traits replace the default";

    Ref<UILabel> label = make<UILabel>()->init();
    label->setText(NS("Mail"));
    EXPECT_TRUE(label->isAccessibilityElement());
    EXPECT_EQ(label->accessibilityTraits(), UIAccessibilityTraitStaticText);
    Ref<NSString> read = msgSend<Ref<NSString>>(label, NIM_SEL("accessibilityLabel"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->utf8(), "Mail") << "a label reads its text";
    // A mutable string, changed after it is set: if the label kept the object itself, the second
    // reading would be "Inbox (changed)".
    Ref<NSMutableString> own = NSMutableString::stringWithString(NS("Inbox"));
    msgSend<void>(label, NIM_SEL("setAccessibilityLabel:"), static_cast<NSString*>(own.get()));
    own->appendString(NS(" (changed)"));
    read = msgSend<Ref<NSString>>(label, NIM_SEL("accessibilityLabel"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->utf8(), "Inbox") << "a label of its own wins, kept as a copy";
}

TEST_F(Accessibility, TheTreeIsReadInOrderSkippingWhatCannotBeSeen)
{
    Ref<UIView> root = viewAt(CGRectMake(0, 0, 390, 844), nullptr);
    Ref<UIView> row = viewAt(CGRectMake(10, 20, 300, 100), root.get());
    buttonAt(CGRectMake(5, 5, 48, 48), row.get(), "First");
    labelAt(CGRectMake(60, 5, 100, 20), row.get(), "Second");

    Ref<UIView> hidden = viewAt(CGRectMake(0, 200, 100, 100), root.get());
    hidden->setHidden(true);
    buttonAt(CGRectMake(0, 0, 48, 48), hidden.get(), "in a hidden view");
    Ref<UIView> transparent = viewAt(CGRectMake(0, 300, 100, 100), root.get());
    transparent->setAlpha(0);
    labelAt(CGRectMake(0, 0, 48, 20), transparent.get(), "in a view at alpha 0");
    // Faint is not hidden: alpha 0 drops a subtree, while 0.05 is still read.
    Ref<UIView> faint = viewAt(CGRectMake(0, 400, 100, 100), root.get());
    faint->setAlpha(0.05);
    labelAt(CGRectMake(0, 0, 48, 20), faint.get(), "faint but there");
    // Here the element itself is hidden, not a view around it.
    Ref<UILabel> hiddenLabel = labelAt(CGRectMake(0, 500, 48, 20), root.get(), "hidden itself");
    hiddenLabel->setHidden(true);

    // An element is read as one: what is inside it is not read apart.
    Ref<UIView> card = viewAt(CGRectMake(0, 600, 200, 100), root.get());
    card->setIsAccessibilityElement(true);
    card->setAccessibilityLabel(NS("Card"));
    labelAt(CGRectMake(0, 0, 48, 20), card.get(), "inside the card");

    EXPECT_EQ(labelsRead(root.get()), (std::vector<std::string> { "First", "Second", "faint but there", "Card" }));

    std::vector<uikit::AccessibilityElement> elements = uikit::accessibilityElements(root.get());
    ASSERT_EQ(elements.size(), 4u);
    // The row is at (10, 20) and the button at (5, 5) inside it, so the origin is (15, 25).
    EXPECT_TRUE(CGRectEqualToRect(elements[0].frame, CGRectMake(15, 25, 48, 48))) << "frames are in the root's coordinates";
    EXPECT_EQ(elements[0].traits, UIAccessibilityTraitButton);
    EXPECT_EQ(elements[1].traits, UIAccessibilityTraitStaticText);
    EXPECT_EQ(elements[3].view.get(), card.get());

    EXPECT_TRUE(uikit::accessibilityElements(hidden.get()).empty()) << "a hidden root reads nothing";
    // Read once while the root is visible, so that the empty result below can only come from the
    // root's alpha.
    EXPECT_TRUE(labelsRead(row.get()) == (std::vector<std::string> { "First", "Second" }));
    root->setAlpha(0);
    EXPECT_TRUE(uikit::accessibilityElements(row.get()).empty()) << "nor does a root inside a view at alpha 0";
    EXPECT_TRUE(uikit::accessibilityElements(nullptr).empty());
}

TEST_F(Accessibility, AContainerWithElementsIsReadInTheirOrder)
{
    Ref<UIView> root = viewAt(CGRectMake(0, 0, 390, 844), nullptr);
    Ref<UIView> container = viewAt(CGRectMake(0, 0, 390, 400), root.get());
    Ref<UIButton> left = buttonAt(CGRectMake(0, 0, 48, 48), container.get(), "Left");
    Ref<UIButton> right = buttonAt(CGRectMake(300, 0, 48, 48), container.get(), "Right");
    // Added last but placed between the other two, so the order of adding and the order from left
    // to right differ.
    Ref<UIButton> middle = buttonAt(CGRectMake(150, 0, 48, 48), container.get(), "Middle");
    Ref<UIButton> gone = buttonAt(CGRectMake(150, 100, 48, 48), container.get(), "Gone");
    Ref<UIButton> elsewhere = buttonAt(CGRectMake(0, 500, 48, 48), root.get(), "Elsewhere");
    EXPECT_EQ(labelsRead(container.get()), (std::vector<std::string> { "Left", "Right", "Middle", "Gone" })) << "back to front";

    // The local Ref keeps the button alive, so it can still be listed below although it has left
    // the container.
    gone->removeFromSuperview();
    Ref<NSMutableArray> order = NSMutableArray::array();
    for (UIView* view : { static_cast<UIView*>(left.get()), static_cast<UIView*>(middle.get()), static_cast<UIView*>(right.get()),
             static_cast<UIView*>(gone.get()), static_cast<UIView*>(elsewhere.get()) })
        order->addObject(view);
    order->addObject(NS("not a view"));
    container->setAccessibilityElements(order.get());
    // Emptied after it was handed over: a container that kept this array would have no order left.
    order->removeAllObjects();
    // "Gone" and the string drop out. "Elsewhere" is read once, after the container, as the root's
    // own subview and not through the list that names it.
    EXPECT_EQ(labelsRead(root.get()), (std::vector<std::string> { "Left", "Middle", "Right", "Elsewhere" }))
        << "the container's own order, a copy of it, without views that are not inside it";
}

}
