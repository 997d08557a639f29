#include "app/account/download_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/remote/services.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace orvane {

DownloadHelper &DownloadHelper::instance()
{
    static DownloadHelper helper;
    return helper;
}

QString DownloadHelper::documentsFolder() const
{
    if (!m_documentsFolder.isEmpty())
        return m_documentsFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QCoro::Task<std::optional<QString>> DownloadHelper::downloadFile(QString photoUrl)
{
    try {
        const bool online = co_await Services::instance().checkInternetConnection();
        if (!online)
            co_return std::nullopt;
        const QString address = photoUrl.trimmed();
        if (address.isEmpty())
            co_return std::nullopt;
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty()) {
            log(QStringLiteral("DownloadHelper: skip invalid photo URL"));
            co_return std::nullopt;
        }
        const QString folder = documentsFolder() + QStringLiteral("/data/profiles/");
        QDir().mkpath(folder);
        const auto response = co_await Services::instance().downloadFile(address);
        if (!response || response->body.isEmpty())
            co_return std::nullopt;
        // Two downloads may overlap (sign-in and the live watch): each writes
        // a whole file and renames it into place, so neither tears the other.
        const QString path = folder + QStringLiteral("profile.png");
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(response->body) != response->body.size() || !file.commit()) {
            log(QStringLiteral("DownloadHelper: could not write the profile photo"));
            co_return std::nullopt;
        }
        co_return path;
    } catch (...) {
        log(QStringLiteral("DownloadHelper: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace orvane
