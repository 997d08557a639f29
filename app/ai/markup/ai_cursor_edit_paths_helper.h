#pragma once

#include "app/core/ordered_json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Which tool calls edit files, and which paths they edited.
class AiCursorEditPathsHelper {
public:
    // A file whose name has an extension (or a dot file such as ".env");
    // folders and route-group names are not editable.
    static bool isEditableFilePath(const QString &path);
    // write, delete, edit, applypatch, apply_patch, str_replace,
    // search_replace, or any name containing "strreplace" (any case).
    static bool isFileEditTool(const std::optional<QString> &toolName);
    // The call finished successfully.
    static bool shouldRecordToolStatus(const std::optional<QString> &status);
    // The call finished successfully or still runs.
    static bool shouldTrackEditedFileStatus(const std::optional<QString> &status);
    // Project-relative, editable paths the call edited, each once, in the
    // order found: the argument keys, then the result's path.
    static QStringList pathsFromToolCall(const std::optional<Json> &args, const std::optional<Json> &result,
                                         const std::optional<QString> &toolName);
};

} // namespace orvane
