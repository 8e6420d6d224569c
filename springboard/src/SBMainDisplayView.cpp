/*
 * Shows the front application's screen over the home screen, keeping one cached screen per bundle
 * identifier. Workspace changes arrive through update, which picks the wanted screen and passes it
 * to show, the one place that puts application screens into this view. While the deck has borrowed
 * a screen, update treats it as absent until giveBack returns it. The search overlay is
 * independent of both and stays above whichever screen is shown.
 */
#include "ScreenDrawing.h"
#include "SwitchPreparation.h"

#include <springboard/SBMainDisplayView.h>
#include <springboard/SBWorkspace.h>

using namespace springboard::drawing;

Class SBMainDisplayView::staticClass()
{
    static Class cls = rt::ClassBuilder<SBMainDisplayView>("SBMainDisplayView", UIView::staticClass()).build();
    return cls;
}

Ref<SBMainDisplayView> SBMainDisplayView::create(CGRect bounds, double safeAreaTop)
{
    Ref<SBMainDisplayView> view = make<SBMainDisplayView>();
    view->initWithFrame(bounds);
    view->m_safeAreaTop = safeAreaTop;
    view->m_homeScreen = SBHomeScreenView::create(bounds, SBWorkspace::shared()->applications()->allApplications(), safeAreaTop);
    view->addSubview(view->m_homeScreen);
    // Runs last because it needs the safe area for new screens and the home screen already in
    // place beneath them.
    view->update();
    return view;
}

SBAppScreenView* SBMainDisplayView::screenFor(SBApplication* application)
{
    if (!application || !application->bundleIdentifier())
        return nullptr;
    // Indexing adds an empty entry for a new identifier, which is filled at once; later calls
    // reuse the same screen.
    auto& screen = m_screens[application->bundleIdentifier()->utf8()];
    if (!screen)
        screen = SBAppScreenView::create(bounds(), application, m_safeAreaTop);
    return screen.get();
}

void SBMainDisplayView::update()
{
    SBApplication* front = SBWorkspace::shared()->frontMostApplication();
    SBAppScreenView* wanted = screenFor(front);
    // The deck switcher has the front screen; the display leaves it there.
    if (wanted && wanted == m_lent.get())
        wanted = nullptr;
    show(wanted);
}

void SBMainDisplayView::show(SBAppScreenView* screen)
{
    if (m_shown.get() == screen)
        return;
    // The deck may have moved the screen under another view, so it is removed only if it is still
    // here.
    if (m_shown && m_shown->superview() == this)
        m_shown->removeFromSuperview();
    m_shown = screen;
    if (screen) {
        // A returned screen can still carry the deck's scaling, so the transform is cleared before
        // the frame is set.
        screen->setTransform(CGAffineTransformIdentity);
        screen->setFrame(bounds());
        screen->layer()->setCornerRadius(0);
        // The old screen is already gone, leaving the home screen at 0 and search at 1; inserting
        // at 1 slips the application between them.
        if (m_search)
            insertSubview(screen, 1);
        else
            addSubview(screen);
        // A screen newly in front (not one coming back from the deck): what a swipe over it
        // needs is made while nothing waits.
        if (m_prepared.get() != screen) {
            m_prepared = screen;
            springboard::prepareForSwitching(screen);
        }
    }
}

Ref<SBAppScreenView> SBMainDisplayView::lendFrontMostScreen()
{
    if (m_lent)
        return m_lent;
    SBAppScreenView* front = screenFor(SBWorkspace::shared()->frontMostApplication());
    if (!front)
        return nullptr;
    if (m_shown.get() == front) {
        // Without this reset, show would later take the screen as already shown and return without
        // adding it back.
        m_shown = nullptr;
        front->removeFromSuperview();
    }
    m_lent = front;
    m_homeScreen->setStatusBarHidden(true);
    return m_lent;
}

void SBMainDisplayView::giveBack(SBAppScreenView* screen)
{
    if (!screen || screen != m_lent.get())
        return;
    // Keeps the screen referenced after the loan is cleared, which must precede update or the
    // screen would still count as lent.
    Ref<SBAppScreenView> returned = m_lent;
    m_lent = nullptr;
    m_homeScreen->setStatusBarHidden(false);
    if (returned->superview())
        returned->removeFromSuperview();
    update();
}

void SBMainDisplayView::setSearchVisible(bool visible)
{
    if (visible == static_cast<bool>(m_search))
        return;
    if (!visible) {
        m_search->removeFromSuperview();
        m_search = nullptr;
        return;
    }
    // The search field over a dimmed screen, with the keyboard's top edge under it.
    CGRect area = bounds();
    m_search = make<UIView>();
    m_search->initWithFrame(area);
    CALayer* layer = m_search->layer();
    layer->addSublayer(rectangle(area, rgb(0.05, 0.07, 0.12, 0.55)));
    layer->addSublayer(rectangle(CGRectMake(16, m_safeAreaTop + 12, area.size.width - 32, 40), rgb(1, 1, 1, 0.9), 12));
    quartz::FontDescription font { .pointSize = 17 };
    Ref<CATextLayer> placeholder = text("Search", font, rgb(0.45, 0.45, 0.48), 48, 0);
    CGRect frame = placeholder->frame();
    // Centres the text on the field: it spans 12 to 52 below the safe area, so its middle is at
    // 32.
    placeholder->setFrame(CGRectMake(frame.origin.x, m_safeAreaTop + 32 - frame.size.height / 2, frame.size.width, frame.size.height));
    layer->addSublayer(placeholder);
    // A magnifying glass: the lens and its handle.
    Ref<CGMutablePath> glass = CGPathCreateMutable();
    glass->addEllipseInRect(CGRectMake(1, 1, 11, 11));
    glass->moveToPoint(CGPointMake(10.5, 10.5));
    glass->addLineToPoint(CGPointMake(16, 16));
    Ref<CAShapeLayer> lens = shape(CGRectMake(24, m_safeAreaTop + 22, 18, 18), glass, nullptr);
    lens->setStrokeColor(rgb(0.45, 0.45, 0.48));
    lens->setLineWidth(2);
    layer->addSublayer(lens);
    layer->addSublayer(
        rectangle(CGRectMake(0, area.size.height * 0.62, area.size.width, area.size.height * 0.38), rgb(0.82, 0.83, 0.86, 0.96)));
    addSubview(m_search);
}
