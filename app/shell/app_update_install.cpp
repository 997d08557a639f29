/*
 * Works out from the executable's path whether self-update applies, and where its files go. Each
 * condition that fails gives an empty result, so a caller holding an AppUpdateInstall has a
 * decoded key, an existing executable and a marked install folder. The staged archive, its
 * signature and the log all sit in the pending folder.
 */
#include "app/shell/app_update_install.h"

#include "app/core/log.h"
#include "app/core/release_signature.h"
#include "app/platform/app_constant.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {

QString AppUpdateInstall::stagedArchivePath() const
{
    return QDir(pendingFolder).filePath(AppConstant::stagedUpdateFileName);
}

QString AppUpdateInstall::stagedSignaturePath() const { return stagedArchivePath() + QStringLiteral(".sig"); }

QString AppUpdateInstall::logPath() const { return QDir(pendingFolder).filePath(AppConstant::applyUpdateLogFileName); }

std::optional<AppUpdateInstall> AppUpdateInstall::current()
{
    return forExecutable(QCoreApplication::applicationFilePath(), defaultPendingFolder(),
                         AppConstant::selfUpdatePublicKey());
}

std::optional<AppUpdateInstall> AppUpdateInstall::forExecutable(const QString &executablePath,
                                                                const QString &pendingFolder,
                                                                const QString &publicKeyBase64)
{
    if (publicKeyBase64.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> key = ReleaseSignature::decodePublicKey(publicKeyBase64);
    // A blank key turns self-update off silently above, while one that cannot be decoded is
    // logged, as it points to a wrong setting.
    if (!key) {
        log(QStringLiteral("AppUpdateInstall: selfUpdatePublicKey is not a valid key; self-update is off"));
        return std::nullopt;
    }
    const QFileInfo executable(executablePath);
    // Resolves symbolic links, so a link placed elsewhere still leads to the real install folder.
    // The result is empty when the file does not exist.
    const QString canonical = executable.canonicalFilePath();
    if (canonical.isEmpty() || pendingFolder.isEmpty())
        return std::nullopt;
    const QDir bin = QFileInfo(canonical).dir();
    if (bin.dirName() != QLatin1String("bin"))
        return std::nullopt;
    // The parent of "bin": for /opt/app/bin/program this gives /opt/app, where the marker file
    // must lie.
    const QString installFolder = QFileInfo(bin.absolutePath()).dir().absolutePath();
    if (!QFileInfo(QDir(installFolder).filePath(AppConstant::installMarkerFileName)).isFile())
        return std::nullopt;
    return AppUpdateInstall{installFolder, canonical, pendingFolder, *key};
}

QString AppUpdateInstall::defaultPendingFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        return QString();
    return QDir(data).filePath(AppConstant::pendingUpdateFolderName);
}

} // namespace orvane
