/*
 * Carries out one scenario step against the simulated SpringBoard. play() branches on the step's
 * kind: most kinds are a call or two on the workspace, the switcher, the window or the clock,
 * while swipes, subtitles and frames have their own methods. Only a frame can make play() return
 * false with a message. A swipe spans several steps, so its transaction, its gesture and the
 * running swipe number stay in the simulator between calls, and its steps must come in begin,
 * update, end order to share one transaction.
 */
#include "Dump.h"
#include "FrameWriter.h"
#include "RecordNumbers.h"
#include "Simulator.h"

#include <foundation/Foundation.h>
#include <quartz/Clock.h>
#include <springboard/SpringBoard.h>
#include <springboard/SpringBoardClasses.h>

namespace sbsim {

using nlohmann::ordered_json;

namespace {

    // Absent text becomes a null string, not an empty one, so a step without a bundle identifier
    // passes null on.
    Ref<NSString> string(const std::optional<std::string>& text)
    {
        if (!text)
            return nullptr;
        return NSString::stringWithUTF8String(text->c_str());
    }

    // End is returned after the switch so that every path returns a selector; without a default
    // label, the compiler can still warn about a stage that is not handled.
    const char* callbackSelector(SwipeStage stage)
    {
        switch (stage) {
        case SwipeStage::Begin:
            return "fluidSwitcherGestureTransaction:didBeginGesture:";
        case SwipeStage::Update:
            return "fluidSwitcherGestureTransaction:didUpdateGesture:";
        case SwipeStage::End:
            break;
        }
        return "fluidSwitcherGestureTransaction:didEndGesture:";
    }

}

bool Simulator::play(const Step& step, std::string& message)
{
    SBWorkspace* workspace = SBWorkspace::shared();
    switch (step.kind) {
    case StepKind::Swipe:
        swipe(step);
        return true;
    case StepKind::Launch:
        // The returned bool is dropped, so the step counts as played whatever the launch answered.
        msgSend<bool>(m_springBoard, NIM_SEL("launchApplicationWithIdentifier:suspended:"), string(step.bundleID).get(), false);
        return true;
    case StepKind::Home:
        workspace->goHome();
        return true;
    case StepKind::Play:
        SBMediaController::sharedInstance()->setNowPlayingApplication(
            workspace->applications()->applicationWithBundleIdentifier(string(step.bundleID).get()));
        return true;
    case StepKind::Delete:
        msgSend<void>(m_springBoard->mainSwitcherViewController(), NIM_SEL("_deleteAppLayoutsMatchingBundleIdentifier:"),
            string(step.bundleID).get());
        return true;
    case StepKind::Orientation:
        m_springBoard->mainSwitcherViewController()->setActiveInterfaceOrientation(step.orientation);
        return true;
    case StepKind::Post:
        NSNotificationCenter::defaultCenter()->postNotificationName(NSString::stringWithUTF8String(step.text.c_str()).get(), nullptr);
        return true;
    case StepKind::Subtitle:
        subtitle(step);
        return true;
    case StepKind::Tap:
        m_springBoard->tapAt(CGPointMake(step.x, step.y));
        return true;
    case StepKind::Advance:
        // Relative to the time the clock has already reached: at 2 s, a step of 0.5 seconds ends
        // at 2.5 s.
        CAClock::shared().advanceBy(step.seconds);
        return true;
    case StepKind::Dump:
        // Frames and centres are read after layout, as the platform lays out before reading.
        m_springBoard->window()->layoutIfNeeded();
        m_trace.event("dump", dumpFields(step.text, m_symbols, RecordNumbers::shared()));
        return true;
    case StepKind::Frame:
        return frame(step, message);
    }
    return true;
}

void Simulator::swipe(const Step& step)
{
    // One transaction and one gesture stand for a swipe from its begin to its end; the
    // gesture's event is the step's.
    if (step.stage == SwipeStage::Begin || !m_transaction) {
        // A Begin replaces a transaction still open, and an Update or End without one gets its
        // own. So begin, update, end share number 1, and a lone update after them opens number 2.
        m_transaction = make<SBFluidSwitcherGestureTransaction>(++m_swipes);
        m_gesture = make<SBFluidSwitcherGesture>();
    }
    // Stays null for a nullGesture step, so the callback gets a transaction with no gesture;
    // m_gesture then keeps the event of the step before.
    Ref<SBFluidSwitcherGesture> gesture;
    if (!step.nullGesture) {
        m_gesture->setGestureEvent(make<SBFluidSwitcherGestureEvent>(CGPointMake(step.x, step.y), step.phase, step.peakSpeed).get());
        gesture = m_gesture;
    }
    // This reference keeps the transaction alive through the callback, because End clears the
    // member before the message is sent.
    Ref<SBFluidSwitcherGestureTransaction> transaction = m_transaction;
    if (step.stage == SwipeStage::End)
        m_transaction = nullptr;
    msgSend<void>(m_springBoard->gestureManager(), sel_registerName(callbackSelector(step.stage)), transaction.get(), gesture.get());
}

void Simulator::subtitle(const Step& step)
{
    Ref<NSString> identifier = string(step.bundleID);
    // Without an identifier the title item is made around a null display item, and the trace shows
    // a null bundleID.
    Ref<SBDisplayItem> item = identifier ? Ref<SBDisplayItem>(make<SBDisplayItem>(identifier.get())) : nullptr;
    Ref<SBFluidSwitcherSpaceTitleItem> title = make<SBFluidSwitcherSpaceTitleItem>(item.get());
    Ref<Object> text = msgSend<Ref<Object>>(title, NIM_SEL("subtitleText"));
    // A result that does not cast to a string is traced as null, the same as no subtitle at all.
    auto* textString = objectCast<NSString>(text.get());
    m_trace.event("subtitle",
        { { "bundleID", identifier ? ordered_json(identifier->utf8()) : ordered_json(nullptr) },
            { "text", textString ? ordered_json(textString->utf8()) : ordered_json(nullptr) } });
}

bool Simulator::frame(const Step& step, std::string& message)
{
    UIWindow* window = m_springBoard->window();
    window->layoutIfNeeded();
    // An absolute step.text replaces the frames folder, as the path operator does; a relative one
    // lands inside it.
    std::filesystem::path path = m_options.framesFolder / step.text;
    std::string reason;
    if (!writeFrame(window->layer(), m_scenario.screen.scale, path, reason)) {
        message = "frame " + step.text + ": " + reason;
        return false;
    }
    // Traced after the write succeeded, so a frame event means the file was written.
    m_trace.event("frame", { { "path", tracePath(path, m_options.framesFolder) } });
    return true;
}

}
