#pragma once

#include <QString>

namespace orvane {

// One hit of a project search: the first occurrence of the query in one file.
struct FindInFilesMatchModel {
    // As the workspace cache lists it: project-relative, forward slashes.
    QString path;
    // 1-based.
    int line = 0;
    // 1-based, in UTF-16 code units, so an editor can place the caret as is.
    int column = 0;
    // The whole line, without its terminator.
    QString lineText;

    friend bool operator==(const FindInFilesMatchModel &, const FindInFilesMatchModel &) = default;
};

} // namespace orvane
