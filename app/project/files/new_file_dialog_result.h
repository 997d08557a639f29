#pragma once

#include "app/platform/project_new_file_type.h"

#include <QString>

namespace orvane {

// What the new-file dialog answers: the file name (already resolved for the
// type) and the chosen type.
struct NewFileDialogResult {
    QString fileName;
    ProjectNewFileType type;

    friend bool operator==(const NewFileDialogResult &, const NewFileDialogResult &) = default;
};

} // namespace orvane
