#include "app/ide/session/ide_external_editor_path_helper.h"

#include "app/core/utf8_text_file.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {

const QString IdeExternalEditorPathHelper::prefix = QStringLiteral("@external:");
const QString IdeExternalEditorPathHelper::defaultPackageHost = QStringLiteral("pub.dev");

namespace {

QString ideExternalSlashed(const QString &path) { return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')); }

} // namespace

bool IdeExternalEditorPathHelper::isExternalEditorPath(const QString &path)
{
    return ideExternalSlashed(path).startsWith(prefix);
}

std::optional<QString> IdeExternalEditorPathHelper::decodeAbsolute(const QString &path)
{
    const QString slashed = ideExternalSlashed(path);
    if (!slashed.startsWith(prefix))
        return std::nullopt;
    const QString rest = slashed.mid(prefix.size());
    // A relative remainder would be read against whatever folder the
    // program runs in; a NUL would cut the name short below Qt.
    if (rest.trimmed().isEmpty() || rest.contains(QChar(0)) || !QDir::isAbsolutePath(rest))
        return std::nullopt;
    return QDir::cleanPath(rest);
}

QString IdeExternalEditorPathHelper::encode(const QString &absolutePath)
{
    return prefix + QDir::cleanPath(ideExternalSlashed(absolutePath));
}

std::optional<QString> IdeExternalEditorPathHelper::readTextFile(const QString &absolutePath)
{
    if (absolutePath.isEmpty() || absolutePath.contains(QChar(0)))
        return std::nullopt;
    const QFileInfo info(absolutePath);
    // Devices and pipes would block the editor or never end.
    if (!info.isFile())
        return std::nullopt;
    return readUtf8TextFile(absolutePath);
}

QString IdeExternalEditorPathHelper::tabLabelFor(const QString &editorPath)
{
    const QString slashed = ideExternalSlashed(editorPath);
    if (!slashed.startsWith(prefix))
        return slashed.section(QLatin1Char('/'), -1);
    // Only a label: a path written on another system is labelled alike.
    const QStringList segments = slashed.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString fileName = segments.isEmpty() ? QString() : segments.last();
    const qsizetype host = segments.indexOf(defaultPackageHost);
    // The package folder and at least the file below it.
    if (host >= 0 && host + 2 < segments.size())
        return segments.at(host + 1) + QLatin1Char('/') + fileName;
    return fileName;
}

} // namespace orvane
