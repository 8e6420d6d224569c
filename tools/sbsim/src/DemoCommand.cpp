#include "DemoCommand.h"

#include "ContactSheet.h"
#include "DemoScenario.h"
#include "OwnNetwork.h"
#include "RunPaths.h"
#include "Scenario.h"
#include "Session.h"
#include "SignalCleanup.h"
#include "Simulator.h"
#include "Trace.h"

#include <quartz/Clock.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/SpringBoard.h>
#include <uikit/UIScreen.h>
#include <uikit/UIWindow.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace sbsim {

namespace {

    // The frames are drawn into a folder of their own beside their place and moved into it only
    // when the whole demo succeeded: a demo that fails, or that a signal ends, leaves no frames
    // behind, and the pictures of an earlier demo in the folder stay as they were. The folder's
    // owner file is held locked, so that the next demo into the same place sweeps what one
    // killed outright left.
    class FrameStaging {
    public:
        bool make(const std::filesystem::path& folder, std::string& message)
        {
            constexpr const char* prefix = ".sbsim-demo-frames-";
            sweepDeadFolders(folder, prefix);
            std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            SignalCleanup::Hold hold;
            if (!::mkdtemp(name.data())) {
                message = "cannot make a folder in " + folder.string() + ": " + std::strerror(errno);
                return false;
            }
            m_folder = name.data();
            m_target = folder;
            m_cleanup = SignalCleanup::add(m_folder, SignalCleanup::Kind::Folder);
            m_owner = holdFolderOwner(m_folder);
            if (m_owner < 0) {
                message = "cannot lock " + (m_folder / folderOwner).string() + ": " + std::strerror(errno);
                return false;
            }
            return true;
        }
        const std::filesystem::path& folder() const { return m_folder; }
        // Moves every frame into its place; false, with the reason, when one cannot be.
        bool commit(std::string& message)
        {
            std::error_code error;
            for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
                if (it->path().filename() == folderOwner)
                    continue;
                std::filesystem::rename(it->path(), m_target / it->path().filename(), error);
                if (error) {
                    message
                        = "cannot move the frame " + it->path().filename().string() + " into " + m_target.string() + ": " + error.message();
                    return false;
                }
            }
            if (error) {
                message = "cannot list the frames in " + m_folder.string() + ": " + error.message();
                return false;
            }
            return true;
        }
        ~FrameStaging()
        {
            if (m_folder.empty())
                return;
            SignalCleanup::remove(m_cleanup);
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
            if (m_owner >= 0)
                ::close(m_owner);
        }

    private:
        std::filesystem::path m_folder;
        std::filesystem::path m_target;
        SignalCleanup::Entry m_cleanup { SignalCleanup::none };
        int m_owner { -1 };
    };

    // Matches the exact file name of a frame step. Null means no caption is listed, and the caller
    // then shows the file name. The pointer stays valid because the list is static.
    const DemoFrame* captionedFrame(const std::string& file)
    {
        for (auto& frame : demoFrames()) {
            if (frame.file == file)
                return &frame;
        }
        return nullptr;
    }

}

int runDemoCommand(const DemoOptions& parsed, std::ostream& out, std::ostream& err)
{
    const std::filesystem::path& folder = parsed.out;
    Session session("sbsim demo", parsed.root, parsed.state, err);
    std::string message;
    if (!session.checkRoot(message)) {
        err << message << '\n';
        return ExitFailure;
    }

    ScenarioError scenarioError;
    std::optional<Scenario> scenario = parseScenario(demoScenarioText(), scenarioError);
    if (!scenario) {
        // The scenario is part of the program, so this is the program's fault, not the user's.
        err << "sbsim demo: the built-in scenario is not valid: " << scenarioError.pointer << ": " << scenarioError.expected << '\n';
        return ExitFailure;
    }

    // The pictures and the trace must not land on the libraries or the suites the demo reads.
    RunPaths paths;
    paths.readsRoot(parsed.root);
    paths.writes("the trace", folder / "trace.jsonl");
    paths.writes("the contact sheet", folder / "contact-sheet.png");
    paths.writes("the dark contact sheet", folder / "contact-sheet-dark.png");
    paths.writesFrames(*scenario, folder);
    if (!paths.check(message)) {
        err << "sbsim demo: " << message << '\n';
        return ExitUsage;
    }

    if (!makeOutputFolder(folder, message)) {
        err << "sbsim demo: " << message << '\n';
        return ExitFailure;
    }
    FrameStaging staging;
    if (!staging.make(folder, message)) {
        err << "sbsim demo: " << message << '\n';
        return ExitFailure;
    }
    std::filesystem::path tracePath = folder / "trace.jsonl";
    errno = 0;
    std::ofstream traceFile(tracePath, std::ios::binary | std::ios::trunc);
    if (!traceFile) {
        err << "sbsim demo: cannot write the trace to " << tracePath.string() << ": " << std::strerror(errno ? errno : EIO) << '\n';
        return ExitFailure;
    }
    // Everything is checked: the demo is about to play, still with one thread.
    if (parsed.ownNetwork && !playInOwnNetwork("sbsim demo", err))
        return ExitFailure;
    Trace trace(traceFile, [] { return CAClock::shared().now(); });

    SimulatorOptions options;
    options.framesFolder = staging.folder();
    session.prepare(options);
    if (session.inSafeMode()) {
        // Pictures without the extension would show nothing of it.
        session.finish(false);
        return ExitSafeMode;
    }
    // The demo is about the extension: it must have loaded with its hooks installed.
    bool enabled = false;
    trace.setObserver([&enabled](const std::string& line) {
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (!event.is_discarded() && event.value("event", "") == "loaded" && event.value("enabled", false))
            enabled = true;
    });

    CGSize screen = CGSizeMake(scenario->screen.width, scenario->screen.height);
    ContactSheet sheet(screen);
    // The same moments in the dark appearance: each is drawn again with the screen dark.
    ContactSheet darkSheet(screen);
    bool ran = true;
    {
        Simulator simulator(*scenario, std::move(options), trace);
        ran = simulator.start(message);
        for (std::size_t i = 0; ran && i < scenario->steps.size(); ++i) {
            const Step& step = scenario->steps[i];
            ran = simulator.playStep(step, message);
            if (!ran || step.kind != StepKind::Frame)
                continue;
            // The sheet's picture is the same moment drawn again at one point a pixel: the
            // frame scaled down, without resampling the full-size picture.
            const DemoFrame* captioned = captionedFrame(step.text);
            UIWindow* window = simulator.springBoard()->window();
            Ref<CGImage> small = quartz::renderLayerToImage(window->layer(), 1, true);
            long style = UIScreen::mainScreen()->userInterfaceStyle();
            UIScreen::setUserInterfaceStyle(UIScreen::userInterfaceStyleDark);
            Ref<CGImage> dark = quartz::renderLayerToImage(window->layer(), 1, true);
            UIScreen::setUserInterfaceStyle(style);
            if (!small || !dark) {
                message = "frame " + step.text + " could not be drawn for the contact sheets";
                ran = false;
                continue;
            }
            sheet.add(small, captioned ? captioned->caption : step.text);
            darkSheet.add(dark, captioned ? captioned->caption : step.text);
        }
    }
    session.finish(ran);
    if (!ran) {
        err << "sbsim demo: " << message << '\n';
        return ExitFailure;
    }
    if (!traceFile.flush()) {
        err << "sbsim demo: the trace could not be written completely: "
            << (trace.failure().empty() ? "the output refused it" : trace.failure()) << '\n';
        return ExitFailure;
    }

    if (!enabled) {
        err << "sbsim demo: the extension did not load enabled from " << parsed.root.string()
            << "/Library/MobileSubstrate/DynamicLibraries, so the pictures would not show it\n";
        return ExitFailure;
    }

    // The sheets go with the frames, so that the folder shows either a whole demo or none.
    if (!sheet.write(staging.folder() / "contact-sheet.png", message)
        || !darkSheet.write(staging.folder() / "contact-sheet-dark.png", message) || !staging.commit(message)) {
        err << "sbsim demo: " << message << '\n';
        return ExitFailure;
    }
    out << "sbsim demo: the pictures are in " << std::filesystem::absolute(folder).lexically_normal().string()
        << " (contact-sheet.png, contact-sheet-dark.png and " << sheet.count() << " frames; trace.jsonl beside them)\n";
    return ExitSuccess;
}

}
