#include "scrivet/lsp/lsp_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace orvane {

namespace {

// The local path of a file URI; none when it is no URI or names no file.
std::optional<QString> lspLocalPathOfUri(const QString &uri)
{
    const QUrl url(uri);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// On macOS /var is a link to /private/var, and tools disagree on which one
// they report.
QString lspNormalizeMacPrivateVarPath(const QString &path)
{
    if (path == QLatin1String("/var") || path.startsWith(QLatin1String("/var/")))
        return QStringLiteral("/private") + path;
    return path;
}

} // namespace

QString lspCanonicalFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString lspFileUri(const QString &path)
{
    return QUrl::fromLocalFile(lspCanonicalFilePath(path)).toString(QUrl::FullyEncoded);
}

bool lspFileUrisEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const auto pathA = lspLocalPathOfUri(a);
    const auto pathB = lspLocalPathOfUri(b);
    if (!pathA || !pathB)
        return false;
    if (*pathA == *pathB)
        return true;
    return lspNormalizeMacPrivateVarPath(*pathA) == lspNormalizeMacPrivateVarPath(*pathB);
}

bool lspWorkspaceEditTargetsFile(const QString &uri, const QString &fileUri)
{
    if (lspFileUrisEqual(uri, fileUri))
        return true;
    const auto path = lspLocalPathOfUri(uri);
    const auto filePath = lspLocalPathOfUri(fileUri);
    if (!path || !filePath)
        return false;
    return lspCanonicalFilePath(*path) == lspCanonicalFilePath(*filePath);
}

} // namespace orvane
