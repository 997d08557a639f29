#pragma once

#include <QList>
#include <QString>

#include <set>

namespace orvane {

// A snippet the user finds by typing its label.
struct CustomCodeSnippet {
    QString label;
    QString body;
    // Offsets into body where cursors go after insertion.
    std::set<qint64> placeholderOffsets;

    bool operator==(const CustomCodeSnippet &) const = default;
};

// The snippets whose label starts with prefix, ignoring case: an exact
// label first, then shorter labels, then by code units (case-sensitive).
// Without includeAll a prefix under two characters matches nothing; with it
// an empty prefix gives every snippet in its given order.
QList<CustomCodeSnippet> matchingCustomCodeSnippets(const QList<CustomCodeSnippet> &snippets, bool includeAll,
                                                    const QString &prefix);

} // namespace orvane
