/*
 * Opening an address repeats the full check itself, so a caller need not ask first, and an address
 * that fails is dropped without reaching the launcher.
 */
#include "app/publish/publish_address_helper.h"

#include "app/platform/url_launcher.h"

#include <QUrl>

namespace orvane {

bool PublishAddressHelper::isOpenable(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

bool PublishAddressHelper::open(const QString &address)
{
    if (!isOpenable(address))
        return false;
    return UrlLauncher::launchExternal(QUrl(address.trimmed(), QUrl::StrictMode));
}

} // namespace orvane
