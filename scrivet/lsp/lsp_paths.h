#pragma once

#include <QString>

namespace orvane {

// Every comparison of editor file paths goes through these.

// Absolute (relative paths against the current directory), symbolic links
// resolved; the absolute path when resolving fails (no such file).
QString lspCanonicalFilePath(const QString &path);
// The file URI of the canonical path.
QString lspFileUri(const QString &path);
// Equal strings, or the same file path (also once /var is read as
// /private/var). A URI without a file path equals nothing but itself.
bool lspFileUrisEqual(const QString &a, const QString &b);
// lspFileUrisEqual, or the same canonical file path.
bool lspWorkspaceEditTargetsFile(const QString &uri, const QString &fileUri);

} // namespace orvane
