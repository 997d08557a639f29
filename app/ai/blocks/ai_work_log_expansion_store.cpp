/*
 * Remembers open and closed flags in one in-memory list, keyed by message id or by message id and
 * block id together. Choices made while a reply streams are filed under the placeholder id, and
 * mounting the section of the sealed reply re-keys them before its own flag is read. A block
 * view's flag should therefore be read after its section has been mounted, or it misses the
 * carried choice. The list is capped when a flag is set, by dropping the entry updated longest
 * ago.
 */
#include "app/ai/blocks/ai_work_log_expansion_store.h"

#include "app/core/clock.h"

#include <algorithm>

namespace orvane {

AiWorkLogExpansionStore &AiWorkLogExpansionStore::instance()
{
    static AiWorkLogExpansionStore store;
    return store;
}

std::optional<QString> AiWorkLogExpansionStore::expansionStoreKey(const QString &messageId, const QString &blockId)
{
    // Trimming serves only the blank test; the key is built from the ids as given.
    if (messageId.trimmed().isEmpty() || blockId.trimmed().isEmpty())
        return std::nullopt;
    return blockKey(blockId, messageId);
}

std::vector<AiWorkLogExpansionStore::Entry>::iterator AiWorkLogExpansionStore::find(const QString &key)
{
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.key == key; });
}

std::vector<AiWorkLogExpansionStore::Entry>::const_iterator AiWorkLogExpansionStore::find(const QString &key) const
{
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.key == key; });
}

std::optional<bool> AiWorkLogExpansionStore::expandedOrNull(const QString &key) const
{
    const auto it = find(key);
    // No entry is kept apart from a stored false, so that a mount can apply its own default when
    // the user never chose.
    if (it == m_entries.end())
        return std::nullopt;
    return it->expanded;
}

void AiWorkLogExpansionStore::setExpanded(const QString &key, bool expanded)
{
    const qint64 now = Clock::instance().nowMs();
    if (auto it = find(key); it != m_entries.end()) {
        it->expanded = expanded;
        // A rewrite renews the time, so a flag that is toggled often is evicted late even though
        // it keeps its old place.
        it->updatedAt = now;
    } else {
        m_entries.push_back({key, expanded, now});
    }
    // One call adds at most one entry, so erasing one is enough to return to the cap.
    if (m_entries.size() <= static_cast<size_t>(kMaxEntries))
        return;
    // The first of the oldest goes: min_element keeps the first of equals.
    const auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        return a.updatedAt < b.updatedAt;
    });
    m_entries.erase(oldest);
}

void AiWorkLogExpansionStore::putIfAbsent(const Entry &entry)
{
    // A choice already stored for the real message wins over one carried from the placeholder.
    if (find(entry.key) == m_entries.end())
        m_entries.push_back(entry);
}

void AiWorkLogExpansionStore::transferStreamingTo(const QString &messageId)
{
    // The placeholder itself is no target: its entries must stay while the reply is still
    // streaming.
    if (messageId.isEmpty() || messageId == kStreamingId)
        return;
    const qint64 now = Clock::instance().nowMs();
    const auto fresh = [now](const Entry &entry) { return now - entry.updatedAt <= kTransferMaxAgeMs; };
    // The separator belongs to the prefix, so an id that merely begins with the placeholder's name
    // is not matched.
    const QString blockPrefix = kStreamingId + QStringLiteral("::");
    std::vector<Entry> moved;
    std::vector<Entry> kept;
    kept.reserve(m_entries.size());
    for (const Entry &entry : m_entries) {
        // Placeholder entries never reach the kept list, even when too old to move, so the next
        // streamed reply starts without them.
        if (entry.key == kStreamingId) {
            if (fresh(entry))
                moved.push_back({messageId, entry.expanded, entry.updatedAt});
        } else if (entry.key.startsWith(blockPrefix)) {
            const QString rest = entry.key.mid(blockPrefix.size());
            // With message id "m7", the key "streaming::b1" becomes "m7::b1". The old update time
            // goes along, so moving does not make an entry look newer to eviction.
            if (fresh(entry) && !rest.isEmpty())
                moved.push_back({blockKey(rest, messageId), entry.expanded, entry.updatedAt});
        } else {
            kept.push_back(entry);
        }
    }
    m_entries = std::move(kept);
    // The section's own record goes first, as the section is set up first.
    std::stable_partition(moved.begin(), moved.end(), [&](const Entry &entry) { return entry.key == messageId; });
    for (const Entry &entry : moved)
        putIfAbsent(entry);
}

bool AiWorkLogExpansionStore::isCollapsedOnMount(const QString &messageId, bool streaming)
{
    // The transfer must precede the lookup, or a section opened during streaming would mount
    // closed once sealed. With no stored flag it is open while streaming and closed afterwards.
    transferStreamingTo(messageId);
    if (const std::optional<bool> stored = expandedOrNull(messageId))
        return !*stored;
    return !streaming;
}

bool AiWorkLogExpansionStore::expandedForMount(const std::optional<QString> &storeKey) const
{
    return storeKey ? isExpanded(*storeKey) : false;
}

} // namespace orvane
