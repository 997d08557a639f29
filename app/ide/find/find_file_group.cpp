/*
 * Turns a flat list of hits into one group per path in a single pass, keeping each hit's index in
 * that list.
 */
#include "app/ide/find/find_file_group.h"

#include <QHash>

namespace orvane {

QList<FindFileGroup> FindFileGroup::groupResults(const QList<FindInFilesMatchModel> &results)
{
    QList<FindFileGroup> groups;
    QHash<QString, qsizetype> groupOfPath;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const FindInFilesMatchModel &match = results[i];
        auto found = groupOfPath.constFind(match.path);
        if (found == groupOfPath.cend()) {
            // A position, not a pointer, is kept, because appending may move the groups.
            found = groupOfPath.insert(match.path, groups.size());
            groups.append(FindFileGroup{match.path, {}});
        }
        groups[*found].entries.append(Entry{int(i), match});
    }
    return groups;
}

} // namespace orvane
