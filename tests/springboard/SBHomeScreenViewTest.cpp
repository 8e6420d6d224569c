/*
 * Checks how the home screen shortens names that are wider than the room under an icon. One view
 * holds an application for each case; its text layers are read back in order and each label is
 * held against its full name. A name that fits must be unchanged, and a longer one must be cut to
 * the longest run of whole characters that fits together with an ellipsis.
 */
#include <foundation/Foundation.h>
#include <quartz/CATextLayer.h>
#include <quartz/TextMeasure.h>
#include <springboard/ApplicationIcon.h>
#include <springboard/SBApplication.h>
#include <springboard/SBHomeScreenView.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The names under the grid's icons, in order: the text layers straight under the screen's.
std::vector<std::string> labels(SBHomeScreenView* view)
{
    std::vector<std::string> result;
    for (auto& sublayer : view->layer()->sublayers()) {
        if (auto* text = objectCast<CATextLayer>(sublayer.get()))
            result.push_back(text->string());
    }
    return result;
}

TEST(SBHomeScreenView, NamesTooLongForTheirIconAreCutAtTheLongestPrefixThatFits)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    // The room and the font must agree with what the view uses, or the widths measured here say
    // nothing about its cuts.
    const double room = springboard::homeScreenIconSide + 18;
    const quartz::FontDescription font { .pointSize = 12, .weight = quartz::FontWeight::Medium };
    struct Case {
        const char* what;
        std::string name;
    };
    // Four applications or fewer all stand in the grid, each with its name.
    const std::vector<Case> cases = {
        { "a name that fits", "Mail" },
        { "a long name", repeated("Mailbox ", 25) },
        { "characters of two, three and four bytes", repeated("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xAE", 40) },
        { "a name of 64,000 characters", repeated("W", 64000) },
    };
    Ref<NSMutableArray> applications = NSMutableArray::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Ref<NSString> identifier = NSString::stringWithUTF8String(("com.example.app" + std::to_string(i)).c_str());
        Ref<NSString> name = NSString::stringWithUTF8String(cases[i].name.c_str());
        applications->addObject(make<SBApplication>(identifier.get(), name.get(), nullptr));
    }
    Ref<SBHomeScreenView> view = SBHomeScreenView::create(CGRectMake(0, 0, 390, 844), applications.get(), 47);
    std::vector<std::string> shown = labels(view.get());
    // Labels are matched to cases by index below, so a missing or extra one must stop the test
    // here.
    ASSERT_EQ(shown.size(), cases.size());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string& name = cases[i].name;
        const std::string& label = shown[i];
        if (quartz::measureText(name, font).width <= room) {
            EXPECT_EQ(label, name);
            continue;
        }
        ASSERT_GT(label.size(), ellipsis.size());
        ASSERT_EQ(label.substr(label.size() - ellipsis.size()), ellipsis);
        std::string kept = label.substr(0, label.size() - ellipsis.size());
        ASSERT_EQ(name.compare(0, kept.size(), kept), 0) << "the label starts as the name does";
        ASSERT_LT(kept.size(), name.size());
        // In UTF-8 a byte of the form 10xxxxxx continues a character. The first byte dropped must
        // not be one, or the label would end in a broken character.
        EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80) << "the cut falls between characters";
        EXPECT_LE(quartz::measureText(label, font).width, room);
        // One character more would not fit.
        std::size_t next = kept.size() + 1;
        // Steps over the rest of the next character: for E2 82 AC it passes 82 and AC, so all
        // three bytes are added together.
        while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80)
            ++next;
        EXPECT_GT(quartz::measureText(name.substr(0, next) + ellipsis, font).width, room);
    }
}

}
