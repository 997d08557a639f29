/*
 * Reads and writes UTF-8 text under a local project root and turns cloud roots away.
 * PathConfinement resolves each path before the disk is touched, with a separate call for write
 * targets. readFile wraps readFileSync in a coroutine and does its work without suspending.
 */
#include "app/project/project_workspace_helper.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/secret_redaction.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QFile>
#include <QFileInfo>

namespace orvane {

std::optional<QString> ProjectWorkspaceHelper::readFileSync(const QString &projectRoot, const QString &relativePath)
{
    if (CloudWorkspaceHelper::isVirtualRoot(projectRoot))
        return std::nullopt;
    const auto target = PathConfinement::resolve(CloudWorkspaceHelper::posixPath(projectRoot), relativePath);
    if (!target)
        return std::nullopt;
    QFile file(*target);
    // Folders and missing files give none quietly; only a regular file that fails to open is
    // logged.
    if (!QFileInfo(*target).isFile())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("ProjectWorkspaceHelper.readFileSync: ") + file.errorString());
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

QCoro::Task<std::optional<QString>> ProjectWorkspaceHelper::readFile(QString projectRoot, QString relativePath)
{
    co_return readFileSync(projectRoot, relativePath);
}

QCoro::Task<bool> ProjectWorkspaceHelper::writeFile(QString content, QString projectRoot, QString relativePath,
                                                    WriteFileOptions options)
{
    const auto target = CloudWorkspaceHelper::isVirtualRoot(projectRoot)
        ? std::nullopt
        : PathConfinement::resolveWriteTarget(CloudWorkspaceHelper::posixPath(projectRoot), relativePath);
    // A cloud root and a path refused by the confinement both arrive here as an empty target, so
    // they share one log line.
    if (!target) {
        log(SecretRedaction::redact(QStringLiteral("ProjectWorkspaceHelper.writeFile: refused ") + relativePath));
        co_return false;
    }
    const bool exists = QFileInfo::exists(*target);
    // The create flags count only for a missing file. With allowCreate alone "abc" creates it and
    // "" does not; allowCreateEmpty permits both. This refusal is not logged.
    if (!exists && ((!options.allowCreate && !options.allowCreateEmpty)
                    || (content.isEmpty() && !options.allowCreateEmpty)))
        co_return false;
    try {
        writeFileAtomically(*target, content.toUtf8());
    } catch (...) {
        log(SecretRedaction::redact(QStringLiteral("ProjectWorkspaceHelper.writeFile: ")
                                    + errorText(std::current_exception())));
        co_return false;
    }
    co_return true;
}

} // namespace orvane
