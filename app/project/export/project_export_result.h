#pragma once

#include <QString>

namespace orvane {

// Where an export goes when no parent folder is given.
enum class ProjectExportLocation {
    managed,
    documents,
};

struct ProjectExportResult {
    // The exported project folder.
    QString path;
    // Files counted as exported: the given files written, a default manifest,
    // starter files and the README; never what "flutter create" or the
    // repairs add.
    int fileCount = 0;
    // A complete Flutter project with platform folders is in the folder;
    // always false for web exports.
    bool fullFlutter = false;

    friend bool operator==(const ProjectExportResult &, const ProjectExportResult &) = default;
};

} // namespace orvane
