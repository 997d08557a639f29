#pragma once

#include <QString>

namespace orvane {

// True when a file system may take the name for a repository's ".git": any
// case (case-insensitive volumes), trailing dots and spaces (which some
// systems drop), the characters some systems ignore inside names, and the
// short name "git~1".
bool isGitDirName(const QString &segment);

// True when any segment of a relative path ("/" or "\" separated) is such a
// name.
bool touchesGitDir(const QString &relative);

} // namespace orvane
