/*
 * Decides which agent tool calls edit files and collects the paths they name. pathsFromToolCall
 * checks the tool name, then sends each candidate from the arguments and the result through one
 * routine that tidies it, tests it with isEditableFilePath and drops repeats. The status tests are
 * separate gates for the caller; pathsFromToolCall does not consult them.
 */
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"

#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/model/ai_file_diff_project_files.h"

#include <QStringList>

namespace orvane {
namespace {

QString loweredTrimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed().toLower();
}

} // namespace

bool AiCursorEditPathsHelper::isEditableFilePath(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QStringList segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return false;
    const QString name = segments.last();
    // Tested before the dot, so a name wholly in parentheses is refused even if it contains one,
    // as in "(a.b)".
    if (name.startsWith(QLatin1Char('(')) && name.endsWith(QLatin1Char(')')))
        return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // With the last dot in front, something must follow it: ".env" passes and "." does not.
    // Further on, a dot at the very end is refused, which covers "notes." and "..".
    if (dot == 0)
        return name.size() >= 2;
    return dot != name.size() - 1;
}

bool AiCursorEditPathsHelper::isFileEditTool(const std::optional<QString> &toolName)
{
    static const QStringList names{QStringLiteral("write"),       QStringLiteral("delete"),
                                   QStringLiteral("edit"),        QStringLiteral("applypatch"),
                                   QStringLiteral("apply_patch"), QStringLiteral("str_replace"),
                                   QStringLiteral("search_replace")};
    const QString name = loweredTrimmed(toolName);
    if (name.isEmpty())
        return false;
    // The listed names must match exactly, so "rewrite" is not taken for "write"; just
    // "strreplace" may be part of a longer name.
    return names.contains(name) || name.contains(QLatin1String("strreplace"));
}

bool AiCursorEditPathsHelper::shouldRecordToolStatus(const std::optional<QString> &status)
{
    const QString s = loweredTrimmed(status);
    return s == QLatin1String("completed") || s == QLatin1String("complete") || s == QLatin1String("success");
}

bool AiCursorEditPathsHelper::shouldTrackEditedFileStatus(const std::optional<QString> &status)
{
    const QString s = loweredTrimmed(status);
    return shouldRecordToolStatus(status) || s == QLatin1String("running") || s == QLatin1String("in_progress");
}

QStringList AiCursorEditPathsHelper::pathsFromToolCall(const std::optional<Json> &args,
                                                       const std::optional<Json> &result,
                                                       const std::optional<QString> &toolName)
{
    QStringList paths;
    if (!isFileEditTool(toolName))
        return paths;
    const auto addPath = [&paths](const Json &value) {
        const QString offered = jsonValueText(value).trimmed();
        if (offered.isEmpty())
            return;
        // A path that cannot be resolved is kept as offered rather than dropped, and goes through
        // the same slash clean-up and test.
        QString path = AiFileDiffProjectFiles::resolveProjectRelativePath(offered, std::nullopt).value_or(offered);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        path = path.trimmed();
        // Repeats are compared in the tidied form and with letter case, so "A.cpp" and "a.cpp" are
        // two paths.
        if (isEditableFilePath(path) && !paths.contains(path))
            paths.append(path);
    };
    const auto readArgsMap = [&addPath](const Json &map) {
        // Reading does not stop at the first key present: a call that names different files under
        // two keys yields both.
        for (const char *key : {"path", "file_path", "filePath", "relativePath", "relative_path"}) {
            if (map.contains(key))
                addPath(map.at(key));
        }
        const Json &list = jsonMember(map, "paths");
        if (list.is_array()) {
            for (const Json &entry : list)
                addPath(entry);
        }
        const Json &edits = jsonMember(map, "edits");
        if (edits.is_array()) {
            for (const Json &edit : edits) {
                if (edit.is_object() && edit.contains("path"))
                    addPath(edit.at("path"));
            }
        }
        const Json &edit = jsonMember(map, "edit");
        if (edit.is_object() && edit.contains("path"))
            addPath(edit.at("path"));
    };
    // The arguments are read before the result, which fixes the order of the list; the result can
    // add a path but not move one.
    if (const auto argsMap = AiCursorToolPayloadHelper::asMap(args))
        readArgsMap(*argsMap);
    if (const auto resultMap = AiCursorToolPayloadHelper::asMap(result)) {
        const Json &value = jsonMember(*resultMap, "value");
        // An object under "value" takes precedence: a path beside it at the top level is then not
        // read.
        if (value.is_object()) {
            if (value.contains("path"))
                addPath(value.at("path"));
        } else if (jsonText(*resultMap, "status").toLower() == QLatin1String("success") || resultMap->contains("path")) {
            if (resultMap->contains("path"))
                addPath(resultMap->at("path"));
        }
    }
    return paths;
}

} // namespace orvane
