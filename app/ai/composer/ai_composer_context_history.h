#pragma once

#include "app/ai/model/ai_composer_chip.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

class GetStorageHelper;
class KeyValueBox;

// One stored pick of the slash and mention menu.
struct AiComposerContextHistoryEntry {
    QString id;
    QString label;
    QString insertText;
    std::optional<QString> projectId;
    std::optional<QString> projectName;
    std::optional<QString> path;

    // None for a value that is not a map or lacks "id", "label" or
    // "insertText"; numbers are read as their decimal text.
    static std::optional<AiComposerContextHistoryEntry> fromJson(const QVariant &value);
    QVariantMap toJson() const;
    AiComposerSlashItem toSlashItem() const;

    friend bool operator==(const AiComposerContextHistoryEntry &, const AiComposerContextHistoryEntry &) = default;
};

// The composer's recent context picks (at most 12, newest first) and the
// user's pinned projects, kept in the "localStorage" box. Nothing is cached:
// every read sees the last write. Before the store is open, reads are empty
// and writes are dropped; writes are not awaited.
class AiComposerContextHistory {
public:
    static inline const QString recentKey = QStringLiteral("ai_composer_context_recent_v1");
    static inline const QString pinnedKey = QStringLiteral("ai_composer_pinned_projects_v1");
    static constexpr int maxRecent = 12;

    explicit AiComposerContextHistory(GetStorageHelper &storage);
    static AiComposerContextHistory &instance();

    void recordPick(const AiComposerSlashItem &item, const std::optional<QString> &projectRoot);
    QList<AiComposerContextHistoryEntry> recentEntries() const;
    QStringList pinnedProjectIds() const;
    void togglePinnedProject(const QString &projectId);

    KeyValueBox *_storageOrNull() const;

private:
    GetStorageHelper &m_storage;
};

} // namespace orvane
