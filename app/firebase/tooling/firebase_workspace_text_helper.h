#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Small file access of the Firebase features for a project root that is a
// local folder or a cloud workspace root, and the .firebaserc binding file.
class FirebaseWorkspaceTextHelper {
public:
    // The file's text; none when missing or unreadable. A cloud root
    // answers from its cache only.
    static std::optional<QString> readTextSync(const QString &projectRoot, const QString &relativePath);
    static bool pathExistsSync(const QString &projectRoot, const QString &relativePath);
    // Makes .firebaserc name the project as its default; writes nothing
    // when it already does in the same layout.
    static QCoro::Task<void> syncFirebaserc(QString firebaseProjectId, QString projectRoot);
    // The existing text (a non-object starts afresh) with "projects"
    // "default" set, two-space indented, ending in a line feed.
    static QString mergeFirebaserc(const std::optional<QString> &existing, const QString &firebaseProjectId);
    static QString normalizeRoot(const QString &root);
};

} // namespace orvane
