#include <quartz/Appearance.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/SBAppScreenView.h>
#include <support/ImagePixels.h>

#include <gtest/gtest.h>

namespace {

// The screen's body shows between its rows at the left margin (the rows' pictures begin 16
// points in); the header, in the application's colour, fills the top.
constexpr int bodyX = 5;
constexpr int bodyY = 400;
constexpr int headerY = 120;

// An application's own look decides its screen's body, whichever appearance the phone is in;
// the header keeps the application's colour either way.
TEST(SBAppScreenView, TheBodyIsWhiteOrBlackByTheApplicationsOwnLookInBothAppearances)
{
    Ref<CGColor> blue = CGColorCreateSRGB(0.2, 0.4, 0.8, 1);
    struct Case {
        const char* what;
        bool dark;
        support::Pixel body;
    };
    const Case cases[] = {
        { "a white application", false, support::white },
        { "a dark application", true, support::black },
    };
    for (quartz::Appearance appearance : { quartz::Appearance::Light, quartz::Appearance::Dark }) {
        quartz::setCurrentAppearance(appearance);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (appearance == quartz::Appearance::Dark ? ", dark appearance" : ", light appearance"));
            Ref<SBApplication> application = make<SBApplication>(NS("com.example.mail"), NS("Mail"), blue.get(), c.dark);
            EXPECT_EQ(application->isDark(), c.dark);
            Ref<SBAppScreenView> screen = SBAppScreenView::create(CGRectMake(0, 0, 390, 844), application.get(), 47);
            Ref<CGImage> picture = quartz::renderLayerToImage(screen->layer(), 1, true);
            ASSERT_TRUE(picture);
            EXPECT_EQ(support::pixel(*picture, bodyX, bodyY), c.body);
            EXPECT_EQ(support::pixel(*picture, bodyX, headerY), (support::Pixel { 255, 0x33, 0x66, 0xcc }));
        }
    }
    quartz::setCurrentAppearance(quartz::Appearance::Light);
}

}
