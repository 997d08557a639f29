#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

enum class DesignScreenKind { splash, auth, hub, home, settings, play, list, page, generic };

struct DesignScreenKindX {
    // "DesignScreenKind." followed by the value's name.
    static QString toString(DesignScreenKind kind);
};

// One screen of a project: its file, a readable title and a kind.
struct DesignScreenModel {
    // Project-relative, forward slashes.
    QString path;
    QString title;
    DesignScreenKind kind = DesignScreenKind::generic;

    friend bool operator==(const DesignScreenModel &, const DesignScreenModel &) = default;
};

// A project's screens from its file paths: Flutter views under lib/view/ or
// HTML pages of a web project.
class DesignScreenInventoryHelper {
public:
    // The project-relative form of a path; may be empty.
    static QString projectRelativePath(const QString &path);
    // The screens among `paths`, each path once, sorted by kind then title.
    static QList<DesignScreenModel> fromPaths(bool web, const QStringList &paths);
    // The screen of `screens` that belongs to `path`: same relative path
    // first, else the first whose path and `path` end one with the other.
    static std::optional<DesignScreenModel> matching(const QList<DesignScreenModel> &screens, const QString &path);
    static QString titleFromStem(const QString &stem);
    static DesignScreenKind kindFromTitle(const QString &title);
};

} // namespace orvane
