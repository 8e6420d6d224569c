#include <foundation/NSMutableArray.h>
#include <quartz/Image.h>
#include <springboard/AXSpringBoardServer.h>
#include <springboard/ApplicationIcon.h>
#include <springboard/SBMediaController.h>
#include <springboard/SBWorkspace.h>
#include <springboard/SpringBoard.h>
#include <springboard/SpringBoardLaunch.h>
#include <uikit/UIScreen.h>

namespace springboard {

namespace {

    void setUpState(const SpringBoardConfiguration& config)
    {
        SBWorkspace* workspace = SBWorkspace::shared();
        workspace->reset();
        for (auto& app : config.applications) {
            workspace->applications()->installApplication(
                make<SBApplication>(NSString::stringWithUTF8String(app.bundleIdentifier.c_str()).get(),
                    NSString::stringWithUTF8String(app.name.c_str()).get(), app.color.get(), app.dark)
                    .get());
        }
        if (!config.switcher.empty()) {
            Ref<NSMutableArray> layouts = NSMutableArray::array();
            for (auto& items : config.switcher)
                layouts->addObject(SBAppLayout::layoutWithBundleIdentifiers(items));
            workspace->switcher()->setLayouts(layouts.get());
        }
        if (config.frontMost)
            workspace->setFrontMostApplication(NSString::stringWithUTF8String(config.frontMost->c_str()).get());
        SBApplication* playing = config.nowPlaying
            ? workspace->applications()->applicationWithBundleIdentifier(NSString::stringWithUTF8String(config.nowPlaying->c_str()).get())
            : nullptr;
        SBMediaController::sharedInstance()->setNowPlayingApplication(playing);
    }

}

SpringBoard* launch(const SpringBoardConfiguration& config)
{
    // SpringBoard lives as long as the process; the shared application keeps it.
    Ref<SpringBoard> springBoard = make<SpringBoard>();
    UIApplication::setSharedApplication(springBoard.get());

    // 1. The screen, the preferences and SpringBoard's state.
    UIScreen::configureMainScreen(config.screenSize, config.scale, UIEdgeInsetsMake(config.safeAreaTop, 0, config.safeAreaBottom, 0));
    if (config.configurePreferences)
        config.configurePreferences();
    setUpState(config);

    // 2. The extensions.
    if (config.loadExtensions)
        config.loadExtensions();

    // 3. The window with the home screen, then the main switcher controller's view loads and
    // appears.
    CGRect screen = UIScreen::mainScreen()->bounds();
    springBoard->m_window = make<UIWindow>();
    springBoard->m_window->init();
    springBoard->m_display = SBMainDisplayView::create(screen, config.safeAreaTop);
    springBoard->m_window->addSubview(springBoard->m_display);
    springBoard->m_window->makeKeyAndVisible();
    SBWorkspace::shared()->addChangeHandler([display = WeakRef<SBMainDisplayView>(springBoard->m_display.get())] {
        // A launch or a return home takes system search away.
        AXSpringBoardServer::server()->dismissSpotlight();
        if (Ref<SBMainDisplayView> view = display.strong())
            view->update();
    });
    AXSpringBoardServer::server()->setVisibilityHandler([display = WeakRef<SBMainDisplayView>(springBoard->m_display.get())](bool visible) {
        if (Ref<SBMainDisplayView> view = display.strong())
            view->setSearchVisible(visible);
    });

    Ref<SBMainSwitcherViewController> mainSwitcher = make<SBMainSwitcherViewController>();
    mainSwitcher->init();
    mainSwitcher->setActiveInterfaceOrientation(config.orientation);
    springBoard->m_mainSwitcher = mainSwitcher;
    // Loading the view sends loadView and viewDidLoad through the run time.
    Ref<UIView> switcherView = mainSwitcher->view();
    msgSend<void>(mainSwitcher, NIM_SEL("viewWillAppear:"), false);
    springBoard->m_window->addSubview(switcherView);
    msgSend<void>(mainSwitcher, NIM_SEL("viewDidAppear:"), false);

    // 4. The deck switcher; its pass-through view enters the window with the deck's view.
    Ref<SBDeckSwitcherViewController> deck = make<SBDeckSwitcherViewController>();
    deck->init();
    mainSwitcher->addChildViewController(deck);
    mainSwitcher->setDeckSwitcher(deck);
    deck->setMainDisplay(springBoard->m_display.get());
    Ref<UIView> deckView = deck->view();
    switcherView->addSubview(deckView);
    deck->didMoveToParentViewController(mainSwitcher.get());
    // A launch or a return home by any other way than the deck's own taps takes the deck away,
    // and a card still on its way back, if its application has left the front.
    SBWorkspace::shared()->addChangeHandler([weakDeck = WeakRef<SBDeckSwitcherViewController>(deck.get())] {
        if (Ref<SBDeckSwitcherViewController> strongDeck = weakDeck.strong())
            strongDeck->frontChanged();
    });

    springBoard->m_gestureManager = make<SBFluidSwitcherGestureManager>();
    springBoard->m_gestureManager->setDeckSwitcher(deck.get());

    // 5. A screen-sized picture buffer with its memory in place, once the home screen has made
    // its own pictures: the first snapshot of an application (the first swipe's begin) takes it
    // instead of bringing in the pages of a full screen one at a time as it draws.
    CGImage::prepareBuffer(screen.size, UIScreen::mainScreen()->scale());
    return springBoard.get();
}

}
