#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// Creates the missing parent folders and replaces the file in one step
// (written aside, then renamed over it), so readers never see half a file.
// Fails with an OrvaneError naming what could not be done.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace orvane
