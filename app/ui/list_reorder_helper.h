#pragma once

#include <QList>
#include <QSet>

#include <unordered_set>

namespace orvane {

class ListReorderHelper {
public:
    // Moves one item; `to` is the index it has after the move. Answers false
    // and leaves the list alone for equal or out-of-range indices.
    template<typename T>
    static bool reorderInPlace(QList<T> &list, qsizetype from, qsizetype to)
    {
        if (from < 0 || to < 0 || from >= list.size() || to >= list.size() || from == to)
            return false;
        T item = list.takeAt(from);
        list.insert(to, std::move(item));
        return true;
    }

    // The first occurrence of every item, in order.
    template<typename T>
    static QList<T> dedupePreservingOrder(const QList<T> &items)
    {
        QList<T> kept;
        QSet<T> seen;
        for (const T &item : items) {
            if (seen.contains(item))
                continue;
            seen.insert(item);
            kept.append(item);
        }
        return kept;
    }

    template<typename T>
    static void dedupePreservingOrderInPlace(QList<T> &list)
    {
        list = dedupePreservingOrder(list);
    }
};

} // namespace orvane
