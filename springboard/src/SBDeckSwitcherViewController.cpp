#include <quartz/CALayer.h>
#include <springboard/SBDeckSwitcherViewController.h>
#include <springboard/SBWorkspace.h>
#include <uikit/UIApplication.h>
#include <uikit/UIColor.h>
#include <uikit/UIScreen.h>

#include <algorithm>
#include <optional>

Class SBDeckSwitcherViewController::staticClass()
{
    static Class cls = rt::ClassBuilder<SBDeckSwitcherViewController>("SBDeckSwitcherViewController", UIViewController::staticClass())
                           .method<&SBDeckSwitcherViewController::loadView>("loadView")
                           .method<&SBDeckSwitcherViewController::handleSwitcherGestureBegan>("handleSwitcherGestureBegan:")
                           .method<&SBDeckSwitcherViewController::handleSwitcherGestureChanged>("handleSwitcherGestureChanged:")
                           .method<&SBDeckSwitcherViewController::handleSwitcherGestureEnded>("handleSwitcherGestureEnded:")
                           .method<&SBDeckSwitcherViewController::isDeckShown>("isDeckShown")
                           .build();
    return cls;
}

void SBDeckSwitcherViewController::loadView()
{
    CGRect screen = UIScreen::mainScreen()->bounds();
    Ref<UIView> root = make<UIView>();
    root->initWithFrame(screen);
    m_passThrough = SBFTouchPassThroughView::create(screen);
    m_content = SBDeckSwitcherContentView::create(screen);
    m_passThrough->addSubview(m_content);
    root->addSubview(m_passThrough);
    setView(root);
}

// Asks by selector, so the gesture can be any object that answers these messages. The location is
// written only when the result is true.
bool SBDeckSwitcherViewController::locationOf(Object* gesture, CGPoint& location)
{
    Ref<Object> event = msgSend<Ref<Object>>(gesture, NIM_SEL("gestureEvent"));
    if (!event)
        return false;
    location = msgSend<CGPoint>(event, NIM_SEL("locationInContainerView"));
    return true;
}

void SBDeckSwitcherViewController::handleSwitcherGestureBegan(Object* gesture)
{
    CGPoint location;
    if (!locationOf(gesture, location) || !m_display || !m_content)
        return;
    // The deck stays until a tap; a swipe over it does not pick a card up.
    if (isDeckShown())
        return;
    // A card still on its way home, or of an application that has left the front since, is
    // not the one this swipe picks up.
    if (m_card && !carriesFrontMostApplication())
        giveBackCardNow();
    ++m_swipe;
    m_followed = false;
    m_goingHome = false;
    if (!m_card) {
        m_card = m_display->lendFrontMostScreen();
        if (!m_card)
            return;
        m_card->setFrame(m_content->bounds());
        m_card->layer()->setMasksToBounds(true);
        m_content->addSubview(m_card);
    }
    // A swipe that starts while the last card is still settling takes that card over.
    m_start = location;
    follow(location);
}

void SBDeckSwitcherViewController::handleSwitcherGestureChanged(Object* gesture)
{
    CGPoint location;
    if (m_card && !isDeckShown() && locationOf(gesture, location)) {
        m_followed = true;
        follow(location);
    }
}

void SBDeckSwitcherViewController::follow(CGPoint location)
{
    CGRect area = m_content->bounds();
    // Screen y grows downwards, so an upward move gives a positive rise; a move below the start
    // counts as zero.
    double rise = std::max(0.0, m_start.y - location.y);
    m_rise = rise;
    m_progress = std::min(1.0, rise / (fullTravel * area.size.height));
    // Goes from 1 at rest to smallestCardScale at full travel. If that were 0.6, half the travel
    // would give 0.8.
    double scale = 1 - (1 - smallestCardScale) * m_progress;
    UIView::performWithoutAnimation([&] {
        m_card->setTransform(CGAffineTransformMakeScale(scale, scale));
        // The card trails the finger: 100 points right and 200 up move its centre 50 right and 80
        // up. The rise has no upper limit here, so the card goes on climbing after its scale has
        // stopped shrinking.
        m_card->setCenter(CGPointMake(CGRectGetMidX(area) + (location.x - m_start.x) * 0.5, CGRectGetMidY(area) - rise * 0.4));
        m_card->layer()->setCornerRadius(cardCornerRadius * m_progress);
    });
}

void SBDeckSwitcherViewController::handleSwitcherGestureEnded(Object* gesture)
{
    if (!m_card || isDeckShown())
        return;
    // No update of this swipe came here, so the card has not moved: it stays in front as it is.
    if (!m_followed) {
        giveBackCardNow();
        return;
    }
    m_followed = false;
    // The release is where the finger last was; an end without a location keeps the last update's.
    CGPoint location;
    if (locationOf(gesture, location))
        follow(location);
    double height = m_content->bounds().size.height;
    if (m_rise >= homeRise * height)
        goHome();
    else if (m_rise >= deckRise * height)
        showDeck();
    else
        springBack();
    m_rise = 0;
    m_progress = 0;
}

void SBDeckSwitcherViewController::springBack()
{
    CGRect area = m_content->bounds();
    Ref<SBAppScreenView> card = m_card;
    UIView::animateWithDuration(
        0.45, 0, 0.82, 0, 0,
        [&] {
            card->setTransform(CGAffineTransformIdentity);
            card->setCenter(CGPointMake(CGRectGetMidX(area), CGRectGetMidY(area)));
            card->layer()->setCornerRadius(0);
        },
        givingBackCard());
}

UIViewAnimationCompletion SBDeckSwitcherViewController::givingBackCard()
{
    WeakRef<SBDeckSwitcherViewController> weakSelf = this;
    Ref<SBAppScreenView> card = m_card;
    std::uint64_t swipe = m_swipe;
    return [weakSelf, card, swipe](bool) {
        Ref<SBDeckSwitcherViewController> self = weakSelf.strong();
        // A new swipe has picked the card up again; it is that swipe's to give back.
        if (!self || self->m_swipe != swipe || self->m_card.get() != card.get())
            return;
        self->giveBackCardNow();
    };
}

void SBDeckSwitcherViewController::giveBackCardNow()
{
    Ref<SBAppScreenView> card = std::move(m_card);
    m_goingHome = false;
    m_followed = false;
    m_rise = 0;
    m_progress = 0;
    if (!card)
        return;
    // Whatever trip animation is still running belongs to no swipe any more.
    ++m_swipe;
    UIView::performWithoutAnimation([&] {
        card->setTransform(CGAffineTransformIdentity);
        card->layer()->setCornerRadius(0);
        card->setAlpha(1);
    });
    card->layer()->setMasksToBounds(false);
    if (m_display)
        m_display->giveBack(card.get());
}

bool SBDeckSwitcherViewController::carriesFrontMostApplication() const
{
    return m_card && m_card->application() && m_card->application() == SBWorkspace::shared()->frontMostApplication();
}

void SBDeckSwitcherViewController::frontChanged()
{
    if (isDeckShown()) {
        closeDeck();
        return;
    }
    if (!m_card || carriesFrontMostApplication())
        return;
    if (m_goingHome && !SBWorkspace::shared()->frontMostApplication())
        return;
    giveBackCardNow();
}

void SBDeckSwitcherViewController::goHome()
{
    // The card shrinks away towards the middle of the screen while the home screen shows.
    CGRect area = m_content->bounds();
    Ref<SBAppScreenView> card = m_card;
    m_goingHome = true;
    SBWorkspace::shared()->goHome();
    UIView::animateWithDuration(
        0.3, 0, 1, 0, 0,
        [&] {
            card->setTransform(CGAffineTransformMakeScale(0.2, 0.2));
            card->setCenter(CGPointMake(CGRectGetMidX(area), CGRectGetMidY(area)));
            card->setAlpha(0);
        },
        givingBackCard());
}

void SBDeckSwitcherViewController::showDeck()
{
    CGRect area = m_content->bounds();
    double cardWidth = area.size.width * smallestCardScale;
    double cardHeight = area.size.height * smallestCardScale;
    double centerY = CGRectGetMidY(area);
    auto frameAt = [&](double x) { return CGRectMake(x - cardWidth / 2, centerY - cardHeight / 2, cardWidth, cardHeight); };

    // The other recent applications, most recent first, each once, up to the deck's capacity.
    SBWorkspace* workspace = SBWorkspace::shared();
    std::string front = m_card->application() && m_card->application()->bundleIdentifier()
        ? m_card->application()->bundleIdentifier()->utf8()
        : std::string();
    std::vector<SBApplication*> others;
    if (Ref<NSArray> layouts = workspace->switcher()->recentAppLayouts()) {
        for (auto& object : *layouts) {
            auto* layout = objectCast<SBAppLayout>(object.get());
            NSString* identifier = layout ? layout->firstBundleIdentifier() : nullptr;
            SBApplication* application = identifier ? workspace->applications()->applicationWithBundleIdentifier(identifier) : nullptr;
            if (!application || identifier->utf8() == front || std::find(others.begin(), others.end(), application) != others.end())
                continue;
            if (others.size() + 1 >= deckCapacity)
                break;
            others.push_back(application);
        }
    }

    // The front card in the middle, each older card a step to its left. Where that leaves the
    // oldest card less than a finger's width of the screen beside the next newer one (three
    // cards on a narrow screen), the cards spread evenly between the screen's margins instead,
    // so that every card shows a strip of its own and takes the taps there.
    double step = deckStep * cardWidth;
    double frontX = CGRectGetMidX(area);
    if (std::size_t older = others.size(); older > 0) {
        double frontLeft = frontX - cardWidth / 2;
        double oldestLeft = frontLeft - static_cast<double>(older) * step;
        double strip = oldestLeft + step - std::max(CGRectGetMinX(area), oldestLeft);
        if (strip < deckStrip) {
            step = (area.size.width - 2 * deckMargin - cardWidth) / static_cast<double>(older);
            frontX = CGRectGetMinX(area) + deckMargin + static_cast<double>(older) * step + cardWidth / 2;
        }
    }

    // A dimmed home screen behind the cards.
    m_deckBackdrop = make<UIView>();
    m_deckBackdrop->initWithFrame(area);
    m_deckBackdrop->setBackgroundColor(UIColor::colorWithWhite(0, 0.35));
    m_deckBackdrop->setAlpha(0);
    m_content->insertSubview(m_deckBackdrop, 0);

    // Older cards stand to the left, each under the next newer one.
    for (std::size_t i = others.size(); i-- > 0;) {
        SBAppScreenView* screen = m_display ? m_display->screenFor(others[i]) : nullptr;
        if (!screen)
            continue;
        CGRect frame = frameAt(frontX - static_cast<double>(i + 1) * step);
        UIView::performWithoutAnimation([&] {
            screen->setTransform(CGAffineTransformIdentity);
            screen->setFrame(area);
            screen->setTransform(CGAffineTransformMakeScale(smallestCardScale, smallestCardScale));
            screen->setCenter(CGPointMake(CGRectGetMidX(frame), centerY));
            screen->layer()->setCornerRadius(cardCornerRadius);
            screen->layer()->setMasksToBounds(true);
        });
        Ref<NSArray> below = m_content->subviews();
        m_content->insertSubview(screen, below ? static_cast<NSInteger>(below->count()) - 1 : 0);
        m_deck.push_back({ screen, others[i]->bundleIdentifier()->utf8(), frame });
    }
    m_deck.push_back({ m_card, front, frameAt(frontX) });

    Ref<SBAppScreenView> card = m_card;
    Ref<UIView> backdrop = m_deckBackdrop;
    UIView::animateWithDuration(
        0.4, 0, 0.85, 0, 0,
        [&] {
            card->setTransform(CGAffineTransformMakeScale(smallestCardScale, smallestCardScale));
            card->setCenter(CGPointMake(frontX, centerY));
            card->layer()->setCornerRadius(cardCornerRadius);
            backdrop->setAlpha(1);
        },
        nullptr);
}

// In the deck's own order, so the oldest card comes first and the front one last.
std::vector<std::string> SBDeckSwitcherViewController::deckBundleIdentifiers() const
{
    std::vector<std::string> identifiers;
    for (auto& card : m_deck)
        identifiers.push_back(card.bundleIdentifier);
    return identifiers;
}

void SBDeckSwitcherViewController::closeDeck()
{
    // Keeps the front card alive once both m_deck and m_card have let go of it, so that it can
    // still be given back.
    Ref<SBAppScreenView> carried = m_card;
    for (auto& card : m_deck) {
        UIView::performWithoutAnimation([&] {
            card.screen->setTransform(CGAffineTransformIdentity);
            card.screen->layer()->setCornerRadius(0);
            card.screen->layer()->setMasksToBounds(false);
        });
        // A card whose application the display already shows again stays where it is now.
        if (card.screen.get() != carried.get() && card.screen->superview() == m_content.get())
            card.screen->removeFromSuperview();
    }
    m_deck.clear();
    if (m_deckBackdrop) {
        m_deckBackdrop->removeFromSuperview();
        m_deckBackdrop = nullptr;
    }
    m_card = nullptr;
    // Makes any completion still pending from an earlier swipe out of date.
    ++m_swipe;
    if (m_display && carried)
        m_display->giveBack(carried.get());
}

// True means the deck was up and used the tap, even if it hit no card; false leaves the tap to the
// caller.
bool SBDeckSwitcherViewController::tapAt(CGPoint point)
{
    if (!isDeckShown())
        return false;
    // The front-most card under the finger: the deck is kept back to front.
    std::optional<std::string> chosen;
    for (auto card = m_deck.rbegin(); card != m_deck.rend(); ++card) {
        if (CGRectContainsPoint(card->frame, point)) {
            // A copy, because closeDeck empties m_deck before the identifier is used.
            chosen = card->bundleIdentifier;
            break;
        }
    }
    closeDeck();
    if (!chosen) {
        SBWorkspace::shared()->goHome();
        return true;
    }
    UIApplication* application = UIApplication::sharedApplication();
    msgSend<bool>(
        application, NIM_SEL("launchApplicationWithIdentifier:suspended:"), NSString::stringWithUTF8String(chosen->c_str()).get(), false);
    return true;
}
