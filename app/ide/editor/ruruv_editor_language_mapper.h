#pragma once

#include "app/ide/editor/ruruv_editor_language_descriptor.h"

#include <QString>

namespace orvane {

// The grammar and language id of an editor path, from its extension.
class RuruvEditorLanguageMapper {
public:
    // "@external:" paths are read by the file they name. A name such as
    // ".gitignore" has no extension and reads as "plaintext".
    static RuruvEditorLanguageDescriptor forRelativePath(const QString &path);
    // The lower-case text after the last segment's last ".", or "" when the
    // dot opens the name or ends it.
    static QString extensionOf(const QString &path);
};

} // namespace orvane
