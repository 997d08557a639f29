/*
 * Program entry: does the work that must come before the application object, fills a HostEntry
 * with the application's start-up steps, and hands control to HostMain::run, whose result is the
 * exit code. The steps are only stored here; the host decides when each one runs.
 */
#include "app/core/first_frame_report.h"
#include "app/platform/font_configuration_prefetch.h"
#include "app/shell/app_entry.h"
#include "host/deferred_web_view_platform.h"
#include "host/host_main.h"

int main(int argc, char **argv)
{
    // Marked before any other work, so the time spent on the font prefetch and the web view set-up
    // falls after the mark.
    orvane::FirstFrameReport::markMainEntered();
    orvane::prefetchFontConfiguration();
    // The web engine loads at the first page, not here.
    orvane::DeferredWebViewPlatform::install();
    orvane::HostEntry entry;
    entry.beforeApplication = [](int argc, char **argv) -> std::optional<int> {
        // A code from this step ends the program, so joining is begun only when the start really
        // goes on.
        if (const std::optional<int> code = orvane::AppEntry::runBeforeApplication(argc, argv))
            return code;
        // The data folder's lock waits for the disk while the application
        // object is made.
        orvane::AppEntry::beginJoiningRunningInstance();
        return std::nullopt;
    };
    entry.joinRunningInstance = &orvane::AppEntry::joinRunningInstance;
    entry.chooseBackend = &orvane::AppEntry::chooseBackend;
    entry.prepare = &orvane::AppEntry::prepare;
    entry.applyStagedUpdate = &orvane::AppEntry::applyStagedUpdate;
    entry.createRootView = &orvane::AppEntry::createRootView;
    entry.configureWindow = &orvane::AppEntry::configureWindow;
    entry.showWindow = &orvane::AppEntry::showWindow;
    entry.windowShown = &orvane::AppEntry::windowShown;
    entry.exec = &orvane::AppEntry::exec;
    return orvane::HostMain::run(argc, argv, entry);
}
