#pragma once

#include <QString>

namespace orvane {

// Which paths can carry a file-change card.
class AiCursorEditPathsHelper {
public:
    // A file whose name has an extension (or a dot file such as ".env");
    // folders and route-group names are not editable.
    static bool isEditableFilePath(const QString &path);
};

} // namespace orvane
