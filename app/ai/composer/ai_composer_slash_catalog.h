#pragma once

#include "app/ai/model/ai_composer_chip.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class AiComposerContextHistory;

// What the menu reads of one of the user's projects. The project records
// live above this folder; the menu's callers copy these four fields.
struct AiComposerSlashProject {
    QString uid;
    QString name;
    QString description;
    QString typeId;
};

// What the slash and mention menu is built from.
struct AiComposerSlashCatalogInput {
    std::optional<QString> projectId;
    std::optional<QString> projectName;
    QStringList openTabPaths;
    QList<AiComposerSlashProject> projects;
    QStringList pinnedProjectIds;
    QStringList projectPaths;
    std::optional<QString> projectRoot;
    std::optional<QString> projectTypeId;
    QString query;
    std::optional<QString> activeFilePath;
    QString trigger;
    QStringList expandedOtherProjectIds;
    QMap<QString, QStringList> otherProjectPaths;
};

// The items of the slash ("/") and mention ("@") menu for the current
// trigger and query. Stateless apart from the pick history it reads once per
// build; every call recomputes the whole list.
class AiComposerSlashCatalog {
public:
    static constexpr int baseLimit = 48;
    static constexpr int queryLimit = 72;
    static constexpr int scopedLimit = 96;

    explicit AiComposerSlashCatalog(const AiComposerContextHistory &history);
    static AiComposerSlashCatalog &instance();

    QList<AiComposerSlashItem> build(const AiComposerSlashCatalogInput &input) const;

    static bool _isPagePath(const QString &path);
    static QString _basename(const QString &path);
    static QStringList _normalizeUniquePaths(const QStringList &paths, const std::optional<QString> &projectRoot,
                                             const QStringList &knownPaths = {});
    static std::optional<QString> _normalizeOptionalPath(const std::optional<QString> &path,
                                                         const QStringList &knownPaths,
                                                         const std::optional<QString> &projectRoot);

private:
    const AiComposerContextHistory &m_history;
};

} // namespace orvane
