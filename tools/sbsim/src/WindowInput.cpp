/*
 * Turns pointer and key events into commands for the caller to perform, and performs none itself.
 * A press sets up the state of one gesture, moves may turn it into a swipe, and the release ends
 * the swipe, makes a tap or yields nothing, then clears the state. Recent positions sit in a short
 * queue from which the peak speed is taken, so a sample must be added before the swipe command
 * that reports it. Keys are independent of the gesture.
 */
#include "WindowInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sbsim {

namespace {

    WindowCommand command(WindowCommand::Kind kind) { return { kind, {} }; }

    WindowCommand playing(Step step) { return { WindowCommand::Kind::Play, std::move(step) }; }

}

WindowInput::WindowInput(WindowInputSettings settings)
    : m_settings(std::move(settings))
{
    // A speed needs two samples; with one, oldest and newest would be the same and the peak would
    // stay 0.
    m_settings.speedSamples = std::max<std::size_t>(2, m_settings.speedSamples);
}

void WindowInput::addSample(double time, double x, double y)
{
    m_samples.push_back({ time, x, y });
    while (m_samples.size() > m_settings.speedSamples)
        m_samples.pop_front();
    const Sample& oldest = m_samples.front();
    const Sample& newest = m_samples.back();
    double interval = newest.time - oldest.time;
    // Events with the same time say nothing about speed; they are not a division by zero.
    if (interval <= 0)
        return;
    // Straight-line distance between the ends of the queue, not the path's length: from (195, 830)
    // at 0.50 to (195, 800) at 0.55 is 30 / 0.05 = 600 points per second.
    double speed = std::hypot(newest.x - oldest.x, newest.y - oldest.y) / interval;
    m_peakSpeed = std::max(m_peakSpeed, speed);
}

WindowCommand WindowInput::swipe(SwipeStage stage, double x, double y) const
{
    Step step;
    step.kind = StepKind::Swipe;
    step.stage = stage;
    step.x = x;
    step.y = y;
    step.phase = stage == SwipeStage::Begin ? 1 : stage == SwipeStage::Update ? 2 : 3;
    step.peakSpeed = m_peakSpeed;
    return playing(step);
}

std::vector<WindowCommand> WindowInput::mouseDown(double time, double x, double y)
{
    m_pressed = true;
    m_began = false;
    m_peakSpeed = 0;
    m_samples.clear();
    // y grows downward: with a height of 844 and an edge of 40, a press at 804 or below on the
    // screen arms the swipe, and one at 803 can still be a tap.
    m_armed = y >= m_settings.screenHeight - m_settings.edge;
    m_pressX = x;
    m_pressY = y;
    if (m_armed)
        addSample(time, x, y);
    return {};
}

std::vector<WindowCommand> WindowInput::mouseMove(double time, double x, double y)
{
    if (!m_pressed || !m_armed)
        return {};
    // Sampled even before the swipe begins, so the Begin already carries the speed of the motion
    // that led to it.
    addSample(time, x, y);
    if (!m_began) {
        // Sideways or downward from the edge is not the swipe; it may still turn up later.
        if (y >= m_pressY)
            return {};
        // Compared with the press, not the last move: pressed at 830, a move to 835 and back to
        // 831 begins nothing, and 829 does.
        m_began = true;
        return { swipe(SwipeStage::Begin, x, y) };
    }
    return { swipe(SwipeStage::Update, x, y) };
}

std::vector<WindowCommand> WindowInput::mouseUp(double time, double x, double y)
{
    if (!m_pressed)
        return {};
    std::vector<WindowCommand> commands;
    // m_began is set only after a sample was added, so the queue has a last element here.
    if (m_began) {
        // A release away from the last motion event is one more motion of the finger.
        const Sample& last = m_samples.back();
        if (last.x != x || last.y != y)
            addSample(time, x, y);
        commands.push_back(swipe(SwipeStage::End, x, y));
    } else if (std::abs(x - m_pressX) < m_settings.tapSlop && std::abs(y - m_pressY) < m_settings.tapSlop) {
        // Each axis is compared on its own, and just at the release: with a slop of 10, a shift of
        // (9, 9) is a tap and (10, 0) is not, and a press that wandered and came back still is.
        Step step;
        step.kind = StepKind::Tap;
        step.x = x;
        step.y = y;
        commands.push_back(playing(step));
    }
    m_pressed = false;
    m_armed = false;
    m_began = false;
    m_peakSpeed = 0;
    m_samples.clear();
    return commands;
}

std::vector<WindowCommand> WindowInput::key(int code, const PhoneState& phone)
{
    if (code == escapeKey)
        return { command(WindowCommand::Kind::Quit) };
    if (code >= '0' && code <= '9') {
        // The keys in the keyboard's order: 1 is the first application, 0 the tenth.
        std::size_t index = code == '0' ? 9 : static_cast<std::size_t>(code - '1');
        // A digit past the list does nothing: with two applications, 3 gives index 2 and no
        // command.
        if (index >= m_settings.apps.size())
            return {};
        Step step;
        step.kind = StepKind::Launch;
        step.bundleID = m_settings.apps[index];
        return { playing(step) };
    }
    // tolower is undefined for values outside unsigned char and EOF, and key codes can be larger
    // or negative, so those pass unchanged.
    int letter = code >= 0 && code < 128 ? std::tolower(code) : code;
    switch (letter) {
    case 'h': {
        Step step;
        step.kind = StepKind::Home;
        return { playing(step) };
    }
    case 'm': {
        // Playing stops; with nothing playing, the application in front starts (the first
        // installed one on the home screen).
        Step step;
        // Left without a bundle identifier when something is playing; that is the step that stops
        // it.
        step.kind = StepKind::Play;
        if (!phone.nowPlaying) {
            if (phone.frontMost)
                step.bundleID = phone.frontMost;
            else if (!m_settings.apps.empty())
                step.bundleID = m_settings.apps.front();
            else
                return {};
        }
        return { playing(step) };
    }
    case 'p':
        return { command(WindowCommand::Kind::SaveFrame) };
    case 'd':
        return { command(WindowCommand::Kind::ToggleAppearance) };
    case 't':
        return { command(WindowCommand::Kind::TogglePanel) };
    case 'r':
        return { command(WindowCommand::Kind::ToggleReduceMotion) };
    default:
        return {};
    }
}

}
