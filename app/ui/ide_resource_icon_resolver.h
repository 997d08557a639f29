#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace orvane {

enum class IdeFileIconKind {
    dart,
    yaml,
    json,
    html,
    css,
    kotlin,
    swift,
    typescript,
    javascript,
    markdown,
    diagram,
    report,
    gitignore,
    image,
    video,
    audio,
    generic,
};

enum class IdeFolderBadgeKind { test, firebase, config };

struct IdeFileIconStyle {
    IdeFileIconKind kind = IdeFileIconKind::generic;
    QColor color;
    bool operator==(const IdeFileIconStyle &o) const { return kind == o.kind && color == o.color; }
};

struct IdeFolderIconStyle {
    QColor color;
    std::optional<IdeFolderBadgeKind> badge;
    bool operator==(const IdeFolderIconStyle &o) const { return color == o.color && badge == o.badge; }
};

// Which icon and colour a file or folder name gets. Pure and total.
class IdeResourceIconResolver {
public:
    // Only the end of `fileName` counts, compared in lower case.
    static IdeFileIconStyle fileIconStyle(const QString &fileName, bool selected);
    // `path` is project-relative; a folder anywhere below a test folder is a
    // test folder too.
    static IdeFolderIconStyle folderIconStyle(const QString &name, const QString &path);

    // Letter and colour of a folder badge.
    static QString badgeLabel(IdeFolderBadgeKind kind);
    static QColor badgeColor(IdeFolderBadgeKind kind);
};

} // namespace orvane
