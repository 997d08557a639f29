#include "app/project/project_workspace_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/secret_redaction.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

namespace {
QString assetExtension(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = p.section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    return name.mid(dot).toLower();
}

void logWriteFailure(const QString &error)
{
    log(SecretRedaction::redact(QStringLiteral("ProjectWorkspaceHelper.writeBinaryFile: ") + error));
}
} // namespace

QCoro::Task<bool> ProjectWorkspaceHelper::writeBinaryFile(QByteArray bytes, QString projectRoot, QString relativePath)
{
    co_return co_await writeBinaryFile(WorkspaceGatewayClient::instance(), std::move(bytes), std::move(projectRoot),
                                       std::move(relativePath));
}

QCoro::Task<bool> ProjectWorkspaceHelper::writeBinaryFile(WorkspaceGatewayClient &client, QByteArray bytes,
                                                          QString projectRoot, QString relativePath)
{
    if (bytes.isEmpty())
        co_return false;
    QString relative = relativePath;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(projectRoot)) {
        try {
            co_await client.writeFile(*projectId, relative, QString::fromLatin1(bytes.toBase64()),
                                      QStringLiteral("base64"));
        } catch (...) {
            logWriteFailure(errorText(std::current_exception()));
            throw;
        }
        co_return true;
    }
    const auto target = PathConfinement::resolve(projectRoot, relative);
    if (!target) {
        logWriteFailure(QStringLiteral("path outside the project: ") + relative);
        co_return false;
    }
    if (!QDir().mkpath(QFileInfo(*target).absolutePath())) {
        logWriteFailure(QStringLiteral("cannot create the folder of ") + relative);
        co_return false;
    }
    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        logWriteFailure(file.errorString());
        co_return false;
    }
    co_return true;
}

bool ProjectWorkspaceHelper::isImageAssetPath(const QString &path)
{
    static const QStringList extensions{".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".ico"};
    return extensions.contains(assetExtension(path));
}

bool ProjectWorkspaceHelper::isVideoAssetPath(const QString &path)
{
    static const QStringList extensions{".mp4", ".mov", ".webm", ".avi", ".mkv", ".m4v", ".mpeg", ".mpg"};
    return extensions.contains(assetExtension(path));
}

bool ProjectWorkspaceHelper::isAudioAssetPath(const QString &path)
{
    static const QStringList extensions{".mp3", ".wav", ".aac", ".m4a", ".ogg", ".flac", ".aiff", ".aif", ".opus", ".wma"};
    return extensions.contains(assetExtension(path));
}

} // namespace orvane
