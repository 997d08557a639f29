#pragma once

#include "app/ide/find/find_in_files_match_model.h"

#include <QList>
#include <QString>

namespace orvane {

// The hits of one file, as the panel lists them.
struct FindFileGroup {
    struct Entry {
        // The hit's position in the controller's results.
        int flatIndex = 0;
        FindInFilesMatchModel match;
    };
    QString path;
    QList<Entry> entries;

    // Groups in the order their paths first occur, entries in result order.
    static QList<FindFileGroup> groupResults(const QList<FindInFilesMatchModel> &results);
};

} // namespace orvane
