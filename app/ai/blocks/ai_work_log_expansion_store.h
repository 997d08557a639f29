#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

// Which work-log sections and blocks the user opened or closed, for the
// life of the process (nothing goes to disk). A reply streams as the
// placeholder message "streaming"; its choices move to the sealed reply's id
// when that reply's log is set up.
class AiWorkLogExpansionStore {
public:
    static constexpr int kMaxEntries = 256;
    // Choices made on the placeholder older than this are not carried over.
    static constexpr qint64 kTransferMaxAgeMs = 1'800'000;
    static inline const QString kStreamingId = QStringLiteral("streaming");

    static AiWorkLogExpansionStore &instance();

    static QString blockKey(const QString &blockId, const QString &messageId)
    {
        return messageId + QStringLiteral("::") + blockId;
    }
    // The key of a block view: none unless both ids are non-blank.
    static std::optional<QString> expansionStoreKey(const QString &messageId, const QString &blockId);

    std::optional<bool> expandedOrNull(const QString &key) const;
    bool isExpanded(const QString &key) const { return expandedOrNull(key).value_or(false); }
    void setExpanded(const QString &key, bool expanded);
    bool isCollapsedOnMount(const QString &messageId, bool streaming);
    void transferStreamingTo(const QString &messageId);

    // What a block view starts with: its stored flag, else collapsed.
    bool expandedForMount(const std::optional<QString> &storeKey) const;

    int size() const { return static_cast<int>(m_entries.size()); }
    // Tests start from an empty store.
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        QString key;
        bool expanded = false;
        qint64 updatedAt = 0;
    };

    std::vector<Entry>::iterator find(const QString &key);
    std::vector<Entry>::const_iterator find(const QString &key) const;
    void putIfAbsent(const Entry &entry);

    // Insertion order; a rewrite keeps its place.
    std::vector<Entry> m_entries;
};

} // namespace orvane
