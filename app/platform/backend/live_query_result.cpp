/*
 * Compares a live query's new result with the last one and turns the difference into indexed
 * changes. replace() does the comparison and keeps the new result; update() first rebuilds a full
 * result from the old entries and the touched documents, then hands it to replace(). Both need the
 * entries sorted by lessThan(), since positions are found by binary search.
 */
#include "app/platform/backend/live_query_result.h"

#include <QHash>

#include <algorithm>

namespace orvane {

bool LiveQueryResult::lessThan(const Entry &a, const Entry &b) const
{
    // A key without a stored direction counts as ascending. Entries that agree on all the keys
    // they share are not less either way.
    const size_t n = std::min(a.sortKeys.size(), b.sortKeys.size());
    for (size_t i = 0; i < n; ++i) {
        const int c = a.sortKeys[i].compare(b.sortKeys[i]);
        if (c != 0)
            return (i < m_descending.size() && m_descending[i]) ? c > 0 : c < 0;
    }
    return false;
}

std::vector<LiveQueryResult::Change> LiveQueryResult::replace(std::vector<Entry> next)
{
    // The maps point into m_entries and `next`, so neither may be changed or moved from while the
    // maps are in use.
    QHash<QString, const Entry *> before;
    for (const auto &entry : m_entries)
        before.insert(entry.id, &entry);
    QHash<QString, const Entry *> after;
    for (const auto &entry : next)
        after.insert(entry.id, &entry);

    std::vector<Change> removed;
    std::vector<Change> added;
    std::vector<Change> modified;
    for (const auto &entry : m_entries) {
        if (!after.contains(entry.id))
            removed.push_back(Change{DocumentChange::Type::Removed, entry, -1, -1});
    }
    for (const auto &entry : next) {
        const Entry *old = before.value(entry.id);
        if (!old)
            added.push_back(Change{DocumentChange::Type::Added, entry, -1, -1});
        else if (old->data != entry.data || old->sortKeys != entry.sortKeys)
            modified.push_back(Change{DocumentChange::Type::Modified, entry, -1, -1});
    }

    if (removed.empty() && added.empty() && modified.empty()) {
        m_entries = std::move(next);
        return {};
    }

    // Indexes as a listener applying the changes in order sees them: a list
    // that starts as the old result and stays sorted by the keys each entry
    // had when it was put there.
    auto byKeys = [this](const Entry &a, const Entry &b) { return lessThan(a, b); };
    std::vector<Entry> tracker = m_entries;
    std::vector<Change> changes;
    changes.reserve(removed.size() + added.size() + modified.size());
    for (auto *group : {&removed, &added, &modified}) {
        for (auto &change : *group) {
            // Removing A and B from [A, B, C] gives oldIndex 0 twice, because B has moved up by
            // then. The search uses the old entry, not the new one: a modified document still sits
            // where its former keys put it.
            if (change.type != DocumentChange::Type::Added) {
                const Entry &old = *before.value(change.entry.id);
                auto at = std::lower_bound(tracker.begin(), tracker.end(), old, byKeys);
                change.oldIndex = int(at - tracker.begin());
                tracker.erase(at);
            }
            if (change.type != DocumentChange::Type::Removed) {
                auto at = std::upper_bound(tracker.begin(), tracker.end(), change.entry, byKeys);
                change.newIndex = int(at - tracker.begin());
                tracker.insert(at, change.entry);
            }
            changes.push_back(std::move(change));
        }
    }
    m_entries = std::move(next);
    return changes;
}

std::vector<LiveQueryResult::Change> LiveQueryResult::update(const QSet<QString> &touched, std::vector<Entry> matching)
{
    std::vector<Entry> next;
    next.reserve(m_entries.size() + matching.size());
    // Touched documents are dropped here and come back only through `matching`, so one that
    // stopped matching ends up reported as removed.
    for (const auto &entry : m_entries) {
        if (!touched.contains(entry.id))
            next.push_back(entry);
    }
    for (auto &entry : matching) {
        auto at = std::upper_bound(next.begin(), next.end(), entry,
                                   [this](const Entry &a, const Entry &b) { return lessThan(a, b); });
        next.insert(at, std::move(entry));
    }
    return replace(std::move(next));
}

} // namespace orvane
