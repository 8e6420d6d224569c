// A program of its own: the accessibility server's class must never be registered in it, and
// the other tests register a stand-in under that name.

#include <foundation/Foundation.h>
#include <support/DiagnosticCapture.h>
#include <support/SystemLogCapture.h>

#include <UI/Router/RouterView.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SearchWithoutServerClassTest, SearchDoesNothingWhenTheClassIsAbsent)
{
    ASSERT_EQ(objc_getClass("AXSpringBoardServer"), nullptr);
    support::DiagnosticCapture diagnostics;
    std::vector<std::string> posts;
    NSNotificationCenter::PostWatcher previousWatcher
        = NSNotificationCenter::defaultCenter()->setPostWatcher([&](NSString* name, Object*) { posts.push_back(name->utf8()); });
    support::SystemLogCapture log;

    Ref<RouterView> router = make<RouterView>();
    router->initWithBlurEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get(), nullptr);
    msgSend<void>(router.get(), NIM_SEL("searchApp"));

    log.stop();
    NSNotificationCenter::defaultCenter()->setPostWatcher(std::move(previousWatcher));
    diagnostics.stop();
    EXPECT_TRUE(diagnostics.lines.empty());
    EXPECT_TRUE(posts.empty());
}

}
