/*
 * Hands https and mailto addresses to the desktop, or to a replacement opener while one is set;
 * launchExternal() asks isLaunchable() first, so neither receives a refused address.
 */
#include "app/platform/url_launcher.h"

#include "app/core/log.h"

#include <QDesktopServices>

namespace orvane {
namespace {

UrlLauncher::Opener &urlLauncherOpener()
{
    static UrlLauncher::Opener opener;
    return opener;
}

} // namespace

bool UrlLauncher::isLaunchable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // The recipient is in the path and there is no host, so "mailto:" alone is refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().trimmed().isEmpty();
    return false;
}

bool UrlLauncher::launchExternal(const QUrl &url)
{
    if (!isLaunchable(url)) {
        // Logs the scheme only, not the address.
        log(QStringLiteral("UrlLauncher: refused an address with the scheme \"%1\"").arg(url.scheme()));
        return false;
    }
    const Opener &opener = urlLauncherOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void UrlLauncher::setOpenerForTest(Opener opener) { urlLauncherOpener() = std::move(opener); }

} // namespace orvane
