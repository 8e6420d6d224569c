#include "Simulator.h"

#include "RecordNumbers.h"
#include "RemoteLogSetting.h"
#include "SignalCleanup.h"

#include <foundation/Foundation.h>
#include <quartz/Clock.h>
#include <springboard/SpringBoard.h>
#include <springboard/SpringBoardClasses.h>
#include <substrate/Loader.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UIImpactFeedbackGenerator.h>
#include <uikit/UIScreen.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace sbsim {

using nlohmann::ordered_json;

namespace {

    ordered_json stringOrNull(NSString* text)
    {
        // A missing string becomes JSON null, which keeps it distinct from an empty one in the
        // trace.
        if (!text)
            return nullptr;
        return text->utf8();
    }

    Ref<Object> preferenceObject(const PreferenceValue& value)
    {
        // Each alternative of the variant gets its own kind of object, so a stored true stays a
        // boolean and does not turn into the integer 1. With the three get_if tests behind it,
        // std::get at the end can only meet a string and cannot throw.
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
        // Dividing by 255.0 maps a byte to the range 0 to 1, so 51 becomes 0.2; an integer
        // division would give 0 for everything below 255. The colour is fully opaque.
        return CGColorCreateSRGB(app.color->r / 255.0, app.color->g / 255.0, app.color->b / 255.0, 1);
    }

}

Simulator::Simulator(const Scenario& scenario, SimulatorOptions options, Trace& trace)
    : m_scenario(scenario)
    , m_options(std::move(options))
    , m_trace(trace)
{
}

Simulator::~Simulator()
{
    removeObservers();
    if (!m_preferenceFolder.empty()) {
        SignalCleanup::remove(m_preferenceCleanup);
        std::error_code ignored;
        std::filesystem::remove_all(m_preferenceFolder, ignored);
    }
    if (m_preferenceOwner >= 0)
        ::close(m_preferenceOwner);
}

void Simulator::installObservers()
{
    m_observing = true;
    // The object is traced by its class name, since an address would differ from run to run.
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
    // What the screen reader would speak; the platform posts only while it is on.
    uikit::setAccessibilityObserver([this](UIAccessibilityNotifications notification, Object* argument) {
        if (notification != UIAccessibilityAnnouncementNotification)
            return;
        auto* text = objectCast<NSString>(argument);
        m_trace.event("announcement", { { "text", stringOrNull(text) } });
    });
}

void Simulator::removeObservers()
{
    // When start() failed before installing the observers there is nothing to take back, and hooks
    // set by others stay as they are.
    if (!m_observing)
        return;
    m_observing = false;
    NSNotificationCenter::defaultCenter()->setPostWatcher(nullptr);
    ns::setSystemLogObserver(nullptr);
    UIImpactFeedbackGenerator::setObserver(nullptr);
    springboard::setEventObserver({});
    uikit::setAccessibilityObserver(nullptr);
}

bool Simulator::makePreferenceFolder(std::string& message)
{
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        temporary = "/tmp";
    // What runs that were killed left behind goes first.
    sweepDeadFolders(temporary, "sbsim-preferences-");
    std::string pattern = (temporary / "sbsim-preferences-XXXXXX").string();
    {
        // A folder caught by a signal before it is registered would stay for good: without its
        // owner file yet, no later sweep takes it. The signal waits until it is registered.
        SignalCleanup::Hold hold;
        if (!::mkdtemp(pattern.data())) {
            message = "cannot make a private folder for the preferences under " + temporary.string() + ": " + std::strerror(errno);
            return false;
        }
        m_preferenceFolder = pattern;
        m_preferenceCleanup = SignalCleanup::add(m_preferenceFolder, SignalCleanup::Kind::Folder);
    }
    // Held locked for the simulator's life, so that a later start can tell this folder from
    // one whose session is gone.
    m_preferenceOwner = holdFolderOwner(m_preferenceFolder);
    if (m_preferenceOwner < 0) {
        message = "cannot lock " + (m_preferenceFolder / folderOwner).string() + ": " + std::strerror(errno);
        return false;
    }
    std::filesystem::create_directories(m_preferenceFolder / "Library" / "Preferences", error);
    if (error) {
        message = "cannot make " + (m_preferenceFolder / "Library" / "Preferences").string() + ": " + error.message();
        return false;
    }
    NSUserDefaults::setPreferencesRoot(m_preferenceFolder.string());
    return true;
}

bool Simulator::writePreferences(std::string& message)
{
    for (auto& [suiteName, values] : m_scenario.defaults) {
        Ref<NSUserDefaults> suite = make<NSUserDefaults>()->initWithSuiteName(NSString::stringWithUTF8String(suiteName.c_str()).get());
        if (!suite) {
            message = "cannot store the preference suite " + suiteName;
            return false;
        }
        for (auto& [key, value] : values) {
            errno = 0;
            if (!suite->writeObject(preferenceObject(value).get(), NSString::stringWithUTF8String(key.c_str()).get())) {
                message = "cannot store " + key + " in the preference suite " + suiteName + " under " + m_preferenceFolder.string() + ": "
                    + std::strerror(errno ? errno : EIO);
                return false;
            }
        }
    }
    return true;
}

bool Simulator::copyRootPreferences(std::string& message)
{
    std::filesystem::path from = (m_options.state.empty() ? m_options.root : m_options.state) / "Library" / "Preferences";
    std::error_code error;
    std::filesystem::directory_iterator it(from, error);
    if (error)
        return true; // a root without preferences: every suite is absent
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // Only plain files: a suite that is a link, a pipe or a folder stays behind, as the
        // extension could not read it either.
        std::error_code kind;
        if (!it->is_regular_file(kind) || it->is_symlink(kind) || it->path().extension() != ".plist")
            continue;
        // A suite is a few kilobytes; copying a file of gigabytes would take the window's
        // start and the disk with it.
        if (it->file_size(kind) > NSUserDefaults::largestSuiteBytes) {
            message = "the preference suite " + it->path().string() + " is larger than " + std::to_string(NSUserDefaults::largestSuiteBytes)
                + " bytes, more than a preference suite holds";
            return false;
        }
        std::error_code copied;
        std::filesystem::copy_file(it->path(), m_preferenceFolder / "Library" / "Preferences" / it->path().filename(), copied);
        if (copied) {
            message = "cannot copy the preference suite " + it->path().string() + ": " + copied.message();
            return false;
        }
    }
    return true;
}

bool Simulator::chooseReceiver(std::string& message)
{
    // The receiver the extension will use: the one its suite names when that is an address,
    // 127.0.0.1 when the suite names something else; a suite that names none gets the
    // scenario's, or a free loopback address the simulator picks for itself.
    Ref<NSUserDefaults> suite = make<NSUserDefaults>()->initWithSuiteName(NSString::stringWithUTF8String(remoteLogSuite).get());
    Ref<Object> named = suite ? suite->objectForKey(NSString::stringWithUTF8String(remoteLogKey).get()) : nullptr;
    bool give = false;
    if (named) {
        auto* text = objectCast<NSString>(named.get());
        in_addr parsed {};
        m_receiver = text && ::inet_pton(AF_INET, text->UTF8String(), &parsed) == 1 ? text->utf8() : std::string("127.0.0.1");
    } else if (m_scenario.remoteLog) {
        m_receiver = *m_scenario.remoteLog;
        give = true;
    } else {
        // Random addresses of 127.0.0.0/8, so that runs side by side do not meet on one.
        std::random_device random;
        for (int attempt = 0; attempt < 64 && m_receiver.empty(); ++attempt) {
            std::uint32_t bits = random();
            std::string candidate = "127." + std::to_string(1 + bits % 254) + "." + std::to_string((bits >> 8) % 256) + "."
                + std::to_string(1 + (bits >> 16) % 254);
            std::string reason;
            bool inUse = false;
            if (m_listener.listen(candidate, reason, &inUse))
                m_receiver = candidate;
            else if (!inUse) {
                message = "remote log: " + reason;
                return false;
            }
        }
        if (m_receiver.empty()) {
            message = "remote log: no free loopback address found for the receiver";
            return false;
        }
        give = true;
    }
    errno = 0;
    if (give
        && (!suite
            || !suite->writeObject(
                NSString::stringWithUTF8String(m_receiver.c_str()).get(), NSString::stringWithUTF8String(remoteLogKey).get()))) {
        message = std::string("cannot store the remote-log receiver in the preference suite ") + remoteLogSuite + " under "
            + m_preferenceFolder.string() + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    // On a loopback receiver the simulator listens itself, before anything is loaded; a run
    // that cannot listen there fails rather than run deaf.
    if (!m_listener.isListening() && RemoteLogListener::isLoopback(m_receiver)) {
        std::string reason;
        if (!m_listener.listen(m_receiver, reason)) {
            message = "remote log: " + reason;
            return false;
        }
    }
    return true;
}

std::string Simulator::tracePath(const std::filesystem::path& path, const std::filesystem::path& base)
{
    // Relative to the folder it lies in, so that two runs' traces are the same wherever they ran,
    // and by the name it was found under: a library reached through a link is named as the link.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    std::filesystem::path folder = std::filesystem::absolute(base, error).lexically_normal();
    if (error)
        return path.string();
    std::filesystem::path relative = absolute.lexically_proximate(folder);
    if (!relative.empty() && *relative.begin() != "..")
        return relative.string();
    return path.string();
}

void Simulator::loadExtensions()
{
    substrate::LoaderOptions options;
    options.root = m_options.root;
    options.process
        = { "com.apple.springboard", "SpringBoard", [](const std::string& name) { return objc_getClass(name.c_str()) != nullptr; } };
    // The line is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    options.log = [](const std::string& line) { NSLog(NS("%s"), line.c_str()); };
    options.loaded = [this](const substrate::LoadedLibrary& library) {
        // m_symbols gathers the handles of all loaded libraries, while `own` holds just this one,
        // so that the enabled flag comes from this library and not from another with the same
        // symbol. A library without the flag is traced as not enabled.
        m_symbols.addHandle(library.handle);
        ExtensionSymbols own;
        own.addHandle(library.handle);
        m_trace.event(
            "loaded", { { "path", tracePath(library.path, m_options.root) }, { "enabled", own.flag("isEnabled").value_or(false) } });
    };
    options.loading = m_options.loading;
    if (m_options.safeMode)
        m_trace.event("safeMode");
    else {
        // Runs before the loader touches the first library, so a session that dies while loading
        // has already left its marker.
        if (m_options.beforeLoading)
            m_options.beforeLoading();
        substrate::loadDynamicLibraries(options);
    }
    RecordNumbers::shared().install();
}

bool Simulator::start(std::string& message)
{
    springboard::SpringBoardConfiguration config;
    config.screenSize = CGSizeMake(m_scenario.screen.width, m_scenario.screen.height);
    config.scale = m_scenario.screen.scale;
    config.safeAreaTop = m_scenario.screen.safeAreaTop;
    config.safeAreaBottom = std::min(34.0, m_scenario.screen.height - m_scenario.screen.safeAreaTop);
    config.orientation = m_scenario.screen.orientation;
    for (auto& app : m_scenario.apps)
        config.applications.push_back({ app.bundleID, app.name, colorOf(app), app.dark });
    config.switcher = m_scenario.switcher;
    config.frontMost = m_scenario.frontMost;
    config.nowPlaying = m_scenario.nowPlaying;
    config.loadExtensions = [this] { loadExtensions(); };

    // The phone's settings are as the scenario says before anything watches, so setting them is
    // not an event of the run.
    uikit::setReduceMotionEnabled(m_scenario.screen.reduceMotion);
    uikit::setVoiceOverRunning(m_scenario.screen.voiceOver);

    // Frames half written by runs that were killed are not this run's to keep.
    sweepDeadTemporaries(m_options.framesFolder);
    // The scenario's preferences are stored first, so that a suite that cannot be stored stops
    // the run before anything has started; the loader runs well after.
    if (!makePreferenceFolder(message))
        return false;
    bool placed = m_options.preferences == PreferenceSource::Root ? copyRootPreferences(message) : writePreferences(message);
    if (!placed || !chooseReceiver(message))
        return false;
    installObservers();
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
    // A step with a time moves the shared clock there before it is played; one without starts at
    // whatever time the previous step left.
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
    std::uint64_t lost = m_listener.lost();
    if (lost > m_lostReported) {
        m_trace.event("remoteLogLost", { { "count", lost - m_lostReported } });
        m_lostReported = lost;
    }
    std::uint64_t foreign = m_listener.foreign();
    if (foreign > m_foreignReported) {
        m_trace.event("remoteLogForeign", { { "count", foreign - m_foreignReported } });
        m_foreignReported = foreign;
    }
}

}
