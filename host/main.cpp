#include "app/core/first_frame_report.h"
#include "app/platform/webengine/qt_web_engine_web_view_platform.h"
#include "app/shell/app_entry.h"
#include "host/host_main.h"

int main(int argc, char **argv)
{
    orvane::FirstFrameReport::markMainEntered();
    // The web engine learns the program's content scheme before it starts.
    orvane::QtWebEngineWebViewPlatform::prepareBeforeApplication();
    orvane::QtWebEngineWebViewPlatform::install();
    orvane::HostEntry entry;
    entry.beforeApplication = &orvane::AppEntry::runBeforeApplication;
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
