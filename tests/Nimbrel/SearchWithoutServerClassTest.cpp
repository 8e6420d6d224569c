// A program of its own: the accessibility server's class must never be registered in it, and
// the other tests register a stand-in under that name.

#include <foundation/Foundation.h>

#include <UI/Router/RouterView.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SearchWithoutServerClassTest, SearchDoesNothingWhenTheClassIsAbsent)
{
    ASSERT_EQ(objc_getClass("AXSpringBoardServer"), nullptr);
    std::vector<std::string> diagnostics;
    std::vector<std::string> posts;
    rt::DiagnosticHandler previous = rt::setDiagnosticHandler([&](std::string_view line) { diagnostics.emplace_back(line); });
    NSNotificationCenter::PostWatcher previousWatcher
        = NSNotificationCenter::defaultCenter()->setPostWatcher([&](NSString* name, Object*) { posts.push_back(name->utf8()); });
    ns::SystemLogObserver previousLog = ns::setSystemLogObserver([](std::string_view) {});

    Ref<RouterView> router = make<RouterView>();
    router->initWithBlurEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get(), nullptr);
    msgSend<void>(router.get(), NIM_SEL("searchApp"));

    ns::setSystemLogObserver(std::move(previousLog));
    NSNotificationCenter::defaultCenter()->setPostWatcher(std::move(previousWatcher));
    rt::setDiagnosticHandler(std::move(previous));
    EXPECT_TRUE(diagnostics.empty());
    EXPECT_TRUE(posts.empty());
}

}
