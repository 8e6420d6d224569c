/*
 * Drives the simulator with generated steps and checks the state of the overlay after each one.
 * The extension is first staged into a root; a checker is then built on a scenario and started,
 * which loads the extension and hooks the method that fills the router, and after that steps are
 * played one at a time. The hook records what each fill should have shown, and the checks compare
 * the router with that record. The record, the replaced method and the library handle are kept at
 * file level, so they are shared by the whole process.
 */
#include "GestureStreamChecker.h"

#include <foundation/Foundation.h>
#include <quartz/Clock.h>
#include <substrate/Substrate.h>
#include <uikit/UIView.h>

#include <dlfcn.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace reliability {

namespace fs = std::filesystem;

namespace {

    // Longer than any animation the overlay starts (a spring of 0.7 seconds after a delay of
    // 0.2), so that every completion has run once the clock has passed an end by this much.
    constexpr double settleTime = 2.0;

    // What the router was given when its cells were last filled.
    struct Fill {
        // Stays false until a fill happens while the layouts and the router both exist;
        // checkRouter expects a count of 0 until then.
        bool seen { false };
        std::size_t count { 0 };
        bool frontMost { false };
        // The records the cache held at that moment, kept alive so that identity means something.
        std::vector<Ref<Object>> cached;
        // Counts all calls of the hook, including those that recorded nothing.
        std::size_t calls { 0 };
    };

    // The hook is a plain function with no access to the checker, so it leaves its findings here
    // for checkRouter to read.
    Fill lastFill;
    // The host's own method, filled in by the hooking call. A null after that call is how start
    // notices that there was nothing to hook.
    IMP previousRefill = nullptr;
    void* extensionHandle = nullptr;

    // The symbol names a variable that holds an object pointer, so the address from dlsym is
    // dereferenced once. It is read again on every call because the extension can assign a new
    // object between steps. The result is null before start, for an unknown name and for a
    // variable not yet set, and it is borrowed, not owned.
    Object* exportedObject(const char* name)
    {
        void* address = extensionHandle ? dlsym(extensionHandle, name) : nullptr;
        return address ? *static_cast<Object**>(address) : nullptr;
    }

    // An unknown symbol gives an empty optional, which callers can tell from a flag that is false.
    std::optional<bool> exportedFlag(const char* name)
    {
        void* address = extensionHandle ? dlsym(extensionHandle, name) : nullptr;
        if (!address)
            return std::nullopt;
        return *static_cast<bool*>(address);
    }

    // A null object or one without the method gives an empty optional, so a missing method becomes
    // a failed check and not a crash. R has to be the method's real return type, as nothing here
    // verifies it.
    template<typename R> std::optional<R> ask(Object* object, const char* selector)
    {
        SEL sel = sel_registerName(selector);
        if (!object || !object->respondsToSelector(sel))
            return std::nullopt;
        return msgSend<R>(object, sel);
    }

    // The caller's reference keeps the result alive; the raw pointer may be used for as long as
    // that reference holds the object.
    Object* askObject(Object* object, const char* selector, Ref<Object>& keep)
    {
        keep = ask<Ref<Object>>(object, selector).value_or(nullptr);
        return keep.get();
    }

    Ref<NSString> bundleIdentifierOf(Object* object)
    {
        Ref<Object> identifier = ask<Ref<Object>>(object, "bundleIdentifier").value_or(nullptr);
        return Ref<NSString>(objectCast<NSString>(identifier.get()));
    }

    // The host fills the router with the cached records of the recent layouts, each by its
    // first display item, leaving out layouts without items and the front-most application,
    // which it counts through the flag instead. The hook works out that list from the
    // extension's state before the host runs, and keeps what the cache held.
    void refill(id self, SEL cmd, Object* application)
    {
        // Counted before the guard below, so calls made before the router exists are included.
        ++lastFill.calls;
        auto* layouts = objectCast<NSArray>(exportedObject("appLayouts"));
        auto* cache = objectCast<NSDictionary>(exportedObject("mutableReusableContainersData"));
        if (layouts && exportedObject("router")) {
            Ref<NSString> frontMost = application ? bundleIdentifierOf(application) : nullptr;
            std::size_t count = 0;
            // Suppose the layouts are mail, notes with maps, an empty one, music, photos and
            // clock, all cached, with mail in front. Mail and the empty layout are skipped and
            // maps is not a first item, which leaves notes, music, photos and clock: a count of 4.
            // Together with the flag for mail, the stack counter should then read 5.
            for (NSUInteger i = 0; i < layouts->count(); ++i) {
                Ref<Object> keepItems;
                auto* items = objectCast<NSArray>(askObject(layouts->objectAtIndex(i), "allItems", keepItems));
                Object* first = items && items->count() ? items->objectAtIndex(0) : nullptr;
                Ref<NSString> identifier = first ? bundleIdentifierOf(first) : nullptr;
                if (!identifier || (frontMost && identifier->isEqualToString(frontMost.get())))
                    continue;
                if (cache && cache->objectForKey(identifier.get()))
                    ++count;
            }
            lastFill.seen = true;
            lastFill.count = count;
            lastFill.frontMost = application != nullptr;
            // Replaced as a whole at each recorded fill, so records from earlier fills no longer
            // count as valid for a cell.
            lastFill.cached.clear();
            for (auto& [key, entry] : cache ? cache->entries() : NSDictionary::Storage {})
                lastFill.cached.push_back(entry.object);
        }
        // Called in every case, also when nothing was recorded, as the router is filled by the
        // host's method and not by the hook.
        rt::callIMP<void>(previousRefill, self, cmd, application);
    }

    const char* kindName(sbsim::StepKind kind)
    {
        // There is no default case, so a compiler can warn when a new kind is left out.
        switch (kind) {
        case sbsim::StepKind::Swipe:
            return "swipe";
        case sbsim::StepKind::Launch:
            return "launch";
        case sbsim::StepKind::Home:
            return "home";
        case sbsim::StepKind::Play:
            return "play";
        case sbsim::StepKind::Delete:
            return "delete";
        case sbsim::StepKind::Orientation:
            return "orientation";
        case sbsim::StepKind::Post:
            return "post";
        case sbsim::StepKind::Subtitle:
            return "subtitle";
        case sbsim::StepKind::Tap:
            return "tap";
        case sbsim::StepKind::Advance:
            return "advance";
        case sbsim::StepKind::Dump:
            return "dump";
        case sbsim::StepKind::Frame:
            return "frame";
        }
        return "?";
    }

    // Each call advances the state by a fixed step and returns a scrambled copy of it. The
    // arithmetic is unsigned and wraps, so a given start value yields the same sequence
    // everywhere.
    std::uint64_t splitmix(std::uint64_t& state)
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

}

// Returns the path of the copy, which is the one to hand to start. Existing copies are
// overwritten, so a root can be staged again; a missing extension or filter makes copy_file throw.
fs::path stageExtension(const fs::path& root, const fs::path& extension)
{
    fs::path libraries = root / "Library" / "MobileSubstrate" / "DynamicLibraries";
    fs::create_directories(libraries);
    fs::create_directories(root / "Library" / "Preferences");
    fs::path staged = libraries / extension.filename();
    fs::copy_file(extension, staged, fs::copy_options::overwrite_existing);
    fs::path filter = extension;
    // The filter is expected beside the extension under the same stem: name.so goes with
    // name.plist.
    filter.replace_extension(".plist");
    fs::copy_file(filter, libraries / filter.filename(), fs::copy_options::overwrite_existing);
    return staged;
}

sbsim::Scenario streamScenario()
{
    sbsim::Scenario scenario;
    scenario.screen.width = 200;
    scenario.screen.height = 400;
    scenario.screen.scale = 1;
    scenario.screen.safeAreaTop = 20;
    const char* names[] = { "mail", "notes", "maps", "music", "photos", "clock", "camera", "weather" };
    for (const char* name : names)
        scenario.apps.push_back({ std::string("com.example.") + name, name, std::nullopt });
    // Covers the shapes a fill must cope with: a layout of two applications, one with none, and
    // one that belongs to the front-most application. Camera and weather are installed but in no
    // layout, so launching them brings in something new.
    scenario.switcher = { { "com.example.mail" }, { "com.example.notes", "com.example.maps" }, {}, { "com.example.music" },
        { "com.example.photos" }, { "com.example.clock" } };
    scenario.frontMost = "com.example.mail";
    scenario.nowPlaying = "com.example.music";
    return scenario;
}

// Gives a step as one line of text with just the values its kind uses; kinds without values come
// out as their name alone.
std::string describe(const sbsim::Step& step)
{
    std::ostringstream out;
    out << kindName(step.kind);
    switch (step.kind) {
    case sbsim::StepKind::Swipe:
        out << ' ' << (step.stage == sbsim::SwipeStage::Begin ? "begin" : step.stage == sbsim::SwipeStage::Update ? "update" : "end");
        if (step.nullGesture)
            out << " null gesture";
        else
            out << " at (" << step.x << ", " << step.y << ") phase " << step.phase << " peak speed " << step.peakSpeed;
        break;
    case sbsim::StepKind::Launch:
    case sbsim::StepKind::Play:
    case sbsim::StepKind::Delete:
        // A step without an identifier is printed as null, which the generator does produce for
        // play.
        out << ' ' << step.bundleID.value_or("null");
        break;
    case sbsim::StepKind::Orientation:
        out << ' ' << step.orientation;
        break;
    case sbsim::StepKind::Post:
        out << ' ' << step.text;
        break;
    case sbsim::StepKind::Advance:
        out << ' ' << step.seconds;
        break;
    default:
        break;
    }
    return out.str();
}

// The closure owns its copy of the seed and changes it on every draw, so the same seed and
// scenario repeat the same stream.
StreamGenerator::StreamGenerator(std::uint64_t seed, const sbsim::Scenario& scenario)
    : StreamGenerator([state = seed]() mutable { return splitmix(state); }, scenario)
{
}

StreamGenerator::StreamGenerator(Source source, const sbsim::Scenario& scenario)
    : m_source(std::move(source))
    , m_width(scenario.screen.width)
    , m_height(scenario.screen.height)
{
    for (auto& app : scenario.apps)
        m_apps.push_back(app.bundleID);
}

// An empty list is handled first, so that nothing is picked from zero entries.
std::string StreamGenerator::anyApp() { return m_apps.empty() ? std::string("com.example.none") : m_apps[pick(m_apps.size())]; }

// Five of the sixteen outcomes are extreme or special values; the other eleven lie within 200
// points of the middle. With a width of 200 the middle is 100, so these run from -100 to 300 and
// also fall outside the screen.
double StreamGenerator::anyCoordinate(double middle)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    switch (pick(16)) {
    case 0:
        return nan;
    case 1:
        return pick(2) ? infinity : -infinity;
    case 2:
        return pick(2) ? 1e300 : -1e300;
    case 3:
        // Any 64 random bits, read as a signed number and scaled down, give finite values of up to
        // about 9.2e12 in either direction.
        return static_cast<double>(static_cast<std::int64_t>(m_source())) / 1e6;
    case 4:
        return 0;
    default:
        // Mostly near the router, where cells and buttons are hit.
        return middle + static_cast<double>(pick(401)) - 200.0;
    }
}

// Out of 100 rolls, 58 are swipes (14 begin, 30 update, 14 end) and 21 advance the clock; the rest
// are spread over the other kinds. The stages are drawn independently, so an update or end may
// come without a begin. Adding, removing or reordering a draw changes the stream that a given seed
// produces.
sbsim::Step StreamGenerator::next()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // A value listed twice is drawn twice as often. The list puts values just below, at and just
    // above 2000, and adds infinities, NaN and a negative speed.
    static const double speeds[] = { 0, 0, 500, 1999.999, 2000, 2000, 2000.001, 5000, 1e308, infinity, -infinity, nan, nan, -1 };
    static const char* notifications[] = { "ShowNimbrelView", "HideNimbrelView", "UpdateAppLayouts", "SomethingElse" };
    // The longest, 2.5, exceeds settleTime, so a single advance after an end is enough to reach
    // the hidden check.
    static const double advances[] = { 0, 0.016, 0.1, 0.35, 0.8, 2.5 };
    static const std::int64_t orientations[] = { 1, 1, 1, 1, 2, 3, 4, 0, 7 };

    sbsim::Step step;
    std::uint64_t roll = pick(100);
    if (roll < 58) {
        step.kind = sbsim::StepKind::Swipe;
        step.stage = roll < 14 ? sbsim::SwipeStage::Begin : roll < 44 ? sbsim::SwipeStage::Update : sbsim::SwipeStage::End;
        step.nullGesture = pick(12) == 0;
        step.x = anyCoordinate(m_width / 2);
        step.y = anyCoordinate(m_height / 2);
        // These match the gesture recognizer states began, changed and ended. Eight of ten swipes
        // use them; the others take a small number or any 64-bit value, so that stage and phase
        // can disagree.
        std::uint64_t usual = step.stage == sbsim::SwipeStage::Begin ? 1 : step.stage == sbsim::SwipeStage::Update ? 2 : 3;
        switch (pick(10)) {
        case 0:
            step.phase = m_source();
            break;
        case 1:
            step.phase = pick(5);
            break;
        default:
            step.phase = usual;
        }
        step.peakSpeed = speeds[pick(std::size(speeds))];
    } else if (roll < 63) {
        step.kind = sbsim::StepKind::Launch;
        step.bundleID = anyApp();
    } else if (roll < 66) {
        step.kind = sbsim::StepKind::Delete;
        step.bundleID = anyApp();
    } else if (roll < 69) {
        step.kind = sbsim::StepKind::Play;
        // One play step in three is left without an application.
        if (pick(3))
            step.bundleID = anyApp();
    } else if (roll < 71) {
        step.kind = sbsim::StepKind::Home;
    } else if (roll < 74) {
        step.kind = sbsim::StepKind::Orientation;
        step.orientation = orientations[pick(std::size(orientations))];
    } else if (roll < 79) {
        step.kind = sbsim::StepKind::Post;
        step.text = notifications[pick(std::size(notifications))];
    } else {
        step.kind = sbsim::StepKind::Advance;
        step.seconds = advances[pick(std::size(advances))];
    }
    return step;
}

// The trace takes its times from the same shared clock that the checks below read. The simulator
// is given the member copy of the scenario and not the caller's argument.
GestureStreamChecker::GestureStreamChecker(const sbsim::Scenario& scenario, const fs::path& root, std::ostream& traceOut)
    : m_scenario(scenario)
    , m_trace(traceOut, [] { return CAClock::shared().now(); })
{
    sbsim::SimulatorOptions options;
    options.root = root;
    options.framesFolder = root;
    m_simulator = std::make_unique<sbsim::Simulator>(m_scenario, std::move(options), m_trace);
}

GestureStreamChecker::~GestureStreamChecker()
{
    // Gives back the reference that dlopen took in start.
    if (m_handle)
        dlclose(m_handle);
}

// The order is fixed: the simulator has to start first, because it loads the extension that the
// next call looks up. On failure the message says why, and no step should be played.
bool GestureStreamChecker::start(const fs::path& stagedExtension, std::string& message)
{
    if (!m_simulator->start(message))
        return false;
    // With RTLD_NOLOAD nothing is loaded; the call succeeds just when this very file is already in
    // the process. It thus proves that the simulator loaded the staged copy, and it gives the
    // handle for symbol lookups.
    m_handle = dlopen(stagedExtension.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!m_handle) {
        message = "the extension was not loaded from " + stagedExtension.string();
        return false;
    }
    extensionHandle = m_handle;
    MSHookMessageEx(objc_getClass("SBFTouchPassThroughView"), sel_registerName("updateRouterWithFrontMostApplications:"),
        rt::makeIMP<&refill>(), &previousRefill);
    if (!previousRefill) {
        message = "the overlay's host has no refill method to hook";
        return false;
    }
    return true;
}

std::size_t GestureStreamChecker::populations() const { return lastFill.calls; }

// Returns an empty string when the step and the checks after it succeed, otherwise a description
// of the first failure.
std::string GestureStreamChecker::play(const sbsim::Step& step)
{
    std::string message;
    if (!m_simulator->playStep(step, message))
        return "the step failed: " + message;
    // A begin or the show notification may bring the overlay back, so the wait for it to hide is
    // dropped. An end starts that wait again from the time after the step. With an end at 10 s, a
    // check at 10.8 s does not yet demand a hidden overlay, while one at 13.3 s does, being past
    // 12.
    bool beginsShowing = (step.kind == sbsim::StepKind::Swipe && step.stage == sbsim::SwipeStage::Begin)
        || (step.kind == sbsim::StepKind::Post && step.text == "ShowNimbrelView");
    if (beginsShowing)
        m_endedAt.reset();
    else if (step.kind == sbsim::StepKind::Swipe && step.stage == sbsim::SwipeStage::End)
        m_endedAt = CAClock::shared().now();
    return check();
}

std::string GestureStreamChecker::check()
{
    // The router has to be consistent at all times, also while it is hidden, so this comes before
    // the question of visibility.
    if (std::string failure = checkRouter(); !failure.empty())
        return failure;
    if (m_endedAt && CAClock::shared().now() >= *m_endedAt + settleTime)
        return checkHidden();
    // Counts the checks that found the router visible. Those made after the settling time return
    // above and are counted by checkHidden.
    if (auto* router = objectCast<UIView>(exportedObject("router")); router && router->alpha() > 0)
        ++m_shownSeen;
    return "";
}

std::string GestureStreamChecker::checkRouter()
{
    // Without a router the overlay has not been built, and there is nothing to compare.
    Object* router = exportedObject("router");
    if (!router)
        return "";
    auto* routerView = objectCast<UIView>(router);
    if (!routerView)
        return "the router is not a view";

    Ref<Object> keepCells;
    // A router that gives no cell list is treated as one with no cells.
    auto* cells = objectCast<NSArray>(askObject(router, "reusableRouterCells", keepCells));
    if (cells && cells->count() > 5)
        return "the router holds " + std::to_string(cells->count()) + " application cells";

    Ref<Object> keepStack;
    Object* stack = askObject(router, "staticRouterStackCell", keepStack);
    if (!stack)
        return "the router has no stack cell";
    // Stack cells are the router's subviews of the cells' class that are not in the cell list.
    std::size_t stacks = 0;
    bool namedIsThere = false;
    // Going through the subviews, and not just asking for the named cell, finds a stack cell left
    // behind when another took its place. Classes are compared for identity, so a subclass does
    // not count.
    for (auto& view : routerView->subviewList()) {
        if (view->isa() != stack->isa())
            continue;
        bool isApplicationCell = false;
        for (NSUInteger i = 0; cells && i < cells->count(); ++i)
            isApplicationCell = isApplicationCell || cells->objectAtIndex(i) == view.get();
        if (isApplicationCell)
            continue;
        ++stacks;
        namedIsThere = namedIsThere || view.get() == stack;
    }
    // Both parts are needed: a single stack cell could still be a different object from the one
    // the router names.
    if (stacks != 1 || !namedIsThere)
        return "the router shows " + std::to_string(stacks) + " stack cells" + (namedIsThere ? "" : ", not the one it names");

    // Before a fill was seen, the only one was the empty one made while the overlay was built.
    std::size_t expected = lastFill.seen ? lastFill.count + (lastFill.frontMost ? 1 : 0) : 0;
    // A stack cell without this method counts as a failure and is reported as reading nothing.
    std::optional<NSUInteger> counter = ask<NSUInteger>(stack, "applicationsCounter");
    if (!counter || *counter != expected)
        return "the stack counter reads " + (counter ? std::to_string(*counter) : std::string("nothing")) + ", not "
            + std::to_string(expected);

    // Cells are matched to cached records by address, so an equal record in another object fails.
    // Before the first recorded fill the list is empty, and any cell at all is reported.
    for (NSUInteger i = 0; cells && i < cells->count(); ++i) {
        Ref<Object> keepRecord;
        Object* record = askObject(cells->objectAtIndex(i), "layoutStruct", keepRecord);
        bool cached = false;
        for (auto& held : lastFill.cached)
            cached = cached || held.get() == record;
        if (!record || !cached)
            return "cell " + std::to_string(i) + " of " + std::to_string(cells->count()) + " shows "
                + (record ? "a record the cache did not hold at the last fill" : "no record") + " (" + std::to_string(lastFill.count)
                + " records given)";
    }
    return "";
}

// Called by check once m_endedAt is set, which the message at the end relies on. All problems are
// collected before returning, so one failure shows the whole state.
std::string GestureStreamChecker::checkHidden()
{
    ++m_hiddenChecks;
    std::ostringstream problems;
    for (const char* flag : { "handleRouterGestures", "routerViewIsPresented" }) {
        if (exportedFlag(flag).value_or(false))
            problems << flag << " is still true; ";
    }
    // A view that does not exist counts as hidden. The comparison with 0 is exact, so an animation
    // that stopped just short of its end is reported.
    for (const char* name : { "router", "container", "nimbrelBackgroundBlurView" }) {
        auto* view = objectCast<UIView>(exportedObject(name));
        if (view && view->alpha() != 0)
            problems << name << " is at alpha " << view->alpha() << "; ";
    }
    std::string text = problems.str();
    if (text.empty())
        return "";
    return "the overlay is not hidden " + std::to_string(CAClock::shared().now() - *m_endedAt) + " s after the end: " + text;
}

}
