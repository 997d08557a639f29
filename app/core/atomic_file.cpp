/*
 * Replaces a file's content through a temporary one and turns a failed step into an OrvaneError
 * that carries the path.
 */
#include "app/core/atomic_file.h"

#include "app/core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw OrvaneError(QStringLiteral("cannot create the folder ") + folder);
    QSaveFile file(path);
    // Leaving before commit() succeeds discards the temporary file, and the old one stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OrvaneError(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

} // namespace orvane
