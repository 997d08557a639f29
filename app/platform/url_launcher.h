#pragma once

#include <QUrl>

#include <functional>

namespace orvane {

// Opens addresses outside the program: https pages in the browser and
// mailto addresses with the desktop's mail handler. Anything else (http,
// file, javascript, custom schemes) is refused, so text the agent or a
// document wrote can never make the desktop run a handler we did not mean.
class UrlLauncher {
public:
    using Opener = std::function<bool(const QUrl &)>;

    // Whether `url` is an address this launcher hands on.
    static bool isLaunchable(const QUrl &url);
    // True when the desktop took the address; false when it was refused
    // here or the desktop could not open it.
    static bool launchExternal(const QUrl &url);

    // Tests see the addresses instead of the desktop; an empty opener puts
    // the desktop back.
    static void setOpenerForTest(Opener opener);
};

} // namespace orvane
