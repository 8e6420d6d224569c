#include "Simulator.h"

#include "RecordNumbers.h"

#include <foundation/Foundation.h>
#include <quartz/Clock.h>
#include <springboard/SpringBoard.h>
#include <springboard/SpringBoardClasses.h>
#include <substrate/Loader.h>
#include <uikit/UIImpactFeedbackGenerator.h>
#include <uikit/UIScreen.h>

namespace sbsim {

using nlohmann::ordered_json;

namespace {

    // Where the extension reads its remote-log receiver from.
    constexpr const char* remoteLogSuite = "dr.tavisk.nimbrelprefs";
    constexpr const char* remoteLogKey = "RemoteLogHost";

    ordered_json stringOrNull(NSString* text)
    {
        if (!text)
            return nullptr;
        return text->utf8();
    }

    Ref<Object> preferenceObject(const PreferenceValue& value)
    {
        if (auto* b = std::get_if<bool>(&value))
            return NSNumber::numberWithBool(*b);
        if (auto* i = std::get_if<std::int64_t>(&value))
            return NSNumber::numberWithLongLong(*i);
        if (auto* d = std::get_if<double>(&value))
            return NSNumber::numberWithDouble(*d);
        return NSString::stringWithUTF8String(std::get<std::string>(value).c_str());
    }

    Ref<CGColor> colorOf(const AppInfo& app)
    {
        if (!app.color)
            return nullptr;
        return CGColorCreateSRGB(app.color->r / 255.0, app.color->g / 255.0, app.color->b / 255.0, 1);
    }

}

Simulator::Simulator(const Scenario& scenario, SimulatorOptions options, Trace& trace)
    : m_scenario(scenario)
    , m_options(std::move(options))
    , m_trace(trace)
{
}

Simulator::~Simulator() { removeObservers(); }

void Simulator::installObservers()
{
    m_observing = true;
    NSNotificationCenter::defaultCenter()->setPostWatcher([this](NSString* name, Object* object) {
        m_trace.event("notification",
            { { "name", stringOrNull(name) }, { "object", object ? ordered_json(object->isa()->name()) : ordered_json(nullptr) } });
    });
    ns::setSystemLogObserver([this](std::string_view line) { m_trace.event("systemLog", { { "text", std::string(line) } }); });
    UIImpactFeedbackGenerator::setObserver([this](UIImpactFeedbackGenerator* generator, UIImpactFeedbackGenerator::Event event, double) {
        if (event == UIImpactFeedbackGenerator::Event::Impact)
            m_trace.event("haptic", { { "style", static_cast<long long>(generator->style()) } });
    });
    springboard::EventObserver springBoardEvents;
    springBoardEvents.launch = [this](NSString* identifier) { m_trace.event("launch", { { "bundleID", stringOrNull(identifier) } }); };
    springBoardEvents.deleteLayouts = [this](NSString* identifier) {
        m_trace.event("deleteLayouts", { { "bundleID", stringOrNull(identifier) } });
    };
    springBoardEvents.gestureCallback = [this](std::string_view call) { m_trace.event("springboard", { { "call", std::string(call) } }); };
    springBoardEvents.spotlight = [this] { m_trace.event("spotlight"); };
    springboard::setEventObserver(std::move(springBoardEvents));
}

void Simulator::removeObservers()
{
    if (!m_observing)
        return;
    m_observing = false;
    NSNotificationCenter::defaultCenter()->setPostWatcher(nullptr);
    ns::setSystemLogObserver(nullptr);
    UIImpactFeedbackGenerator::setObserver(nullptr);
    springboard::setEventObserver({});
}

bool Simulator::writePreferences(std::string& message)
{
    NSUserDefaults::setPreferencesRoot(m_options.root.string());
    for (auto& [suiteName, values] : m_scenario.defaults) {
        Ref<NSUserDefaults> suite = make<NSUserDefaults>()->initWithSuiteName(NSString::stringWithUTF8String(suiteName.c_str()).get());
        // The scenario says what the suite holds: whatever an earlier run left in it goes.
        if (!suite || !suite->removeSuite()) {
            message = "cannot replace the preference suite " + suiteName + " under " + m_options.root.string();
            return false;
        }
        for (auto& [key, value] : values) {
            if (!suite->writeObject(preferenceObject(value).get(), NSString::stringWithUTF8String(key.c_str()).get())) {
                message = "cannot store " + key + " in the preference suite " + suiteName + " under " + m_options.root.string();
                return false;
            }
        }
    }

    // The extension sends its remote log to the receiver its suite names, so the scenario's
    // receiver goes there, unless the scenario's defaults name one themselves. Nothing else of
    // the suite is touched.
    auto own = m_scenario.defaults.find(remoteLogSuite);
    if (own == m_scenario.defaults.end() || !own->second.count(remoteLogKey)) {
        Ref<NSUserDefaults> suite = make<NSUserDefaults>()->initWithSuiteName(NSString::stringWithUTF8String(remoteLogSuite).get());
        if (!suite
            || !suite->writeObject(
                NSString::stringWithUTF8String(m_scenario.remoteLog.c_str()).get(), NSString::stringWithUTF8String(remoteLogKey))) {
            message = std::string("cannot store the remote-log receiver in the preference suite ") + remoteLogSuite + " under "
                + m_options.root.string();
            return false;
        }
    }
    return true;
}

void Simulator::loadExtensions()
{
    substrate::LoaderOptions options;
    options.root = m_options.root;
    options.process
        = { "com.apple.springboard", "SpringBoard", [](const std::string& name) { return objc_getClass(name.c_str()) != nullptr; } };
    options.log = [](const std::string& line) { NSLog(NS("%s"), line.c_str()); };
    options.loaded = [this](const substrate::LoadedLibrary& library) {
        m_symbols.addHandle(library.handle);
        ExtensionSymbols own;
        own.addHandle(library.handle);
        m_trace.event("loaded", { { "path", library.path.string() }, { "enabled", own.flag("isEnabled").value_or(false) } });
    };
    if (m_options.safeMode)
        m_trace.event("safeMode");
    else {
        if (m_options.beforeLoading)
            m_options.beforeLoading();
        substrate::loadDynamicLibraries(options);
    }
    RecordNumbers::shared().install();
}

bool Simulator::start(std::string& message)
{
    // On a loopback receiver the simulator listens itself, before anything is loaded.
    if (RemoteLogListener::isLoopback(m_scenario.remoteLog)) {
        std::string error;
        if (!m_listener.listen(m_scenario.remoteLog, error)) {
            message = "remote log: " + error;
            return false;
        }
    }

    springboard::SpringBoardConfiguration config;
    config.screenSize = CGSizeMake(m_scenario.screen.width, m_scenario.screen.height);
    config.scale = m_scenario.screen.scale;
    config.safeAreaTop = m_scenario.screen.safeAreaTop;
    config.safeAreaBottom = std::min(34.0, m_scenario.screen.height - m_scenario.screen.safeAreaTop);
    config.orientation = m_scenario.screen.orientation;
    for (auto& app : m_scenario.apps)
        config.applications.push_back({ app.bundleID, app.name, colorOf(app) });
    config.switcher = m_scenario.switcher;
    config.frontMost = m_scenario.frontMost;
    config.nowPlaying = m_scenario.nowPlaying;
    config.loadExtensions = [this] { loadExtensions(); };

    // The scenario's preferences are stored first, so that a suite that cannot be stored stops
    // the run before anything has started; the loader runs well after.
    installObservers();
    if (!writePreferences(message))
        return false;
    UIScreen::setUserInterfaceStyle(m_scenario.screen.dark ? UIScreen::userInterfaceStyleDark : UIScreen::userInterfaceStyleLight);
    m_springBoard = springboard::launch(config);
    drainRemoteLog();
    return true;
}

bool Simulator::run(std::string& message)
{
    if (!start(message))
        return false;
    for (auto& step : m_scenario.steps) {
        if (!playStep(step, message))
            return false;
    }
    return true;
}

bool Simulator::playStep(const Step& step, std::string& message)
{
    if (step.at)
        CAClock::shared().advanceTo(*step.at);
    bool played = play(step, message);
    // What the step sent arrived before it failed; the trace keeps it.
    drainRemoteLog();
    return played;
}

void Simulator::drainRemoteLog()
{
    for (auto& datagram : m_listener.drain())
        m_trace.event("remoteLog", { { "text", datagram } });
}

}
