#pragma once

#include <QString>

namespace orvane {

// Renames a file or folder only when nothing is at the destination yet. A
// plain POSIX rename() silently replaces an existing file, which would lose
// the user's data on a rename or paste onto a taken name; the check and the
// rename are one atomic step (renameat2 with RENAME_NOREPLACE). On a file
// system without that flag the destination is tested first instead.
// Answers false with a reason in `error`.
bool renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

} // namespace orvane
