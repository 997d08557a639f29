/*
 * Asks the kernel for a rename that refuses a taken destination, and falls back to a test followed
 * by a plain rename when that call is not supported.
 */
#include "app/core/no_replace_rename.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace orvane {

bool renameNoReplace(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int rc = -1;
#ifdef SYS_renameat2
    rc = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                                    RENAME_NOREPLACE));
#else
    // rc is still -1 here, so this errno sends control into the fallback below.
    errno = ENOSYS;
#endif
    if (rc == 0)
        return true;
    // Other errors, such as EEXIST for a taken destination, must skip the fallback, whose plain
    // rename could replace a file.
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system does not know the flag: test, then rename.
        if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) {
            if (error)
                *error = QStringLiteral("destination exists: ") + to;
            return false;
        }
        if (::rename(source.constData(), target.constData()) == 0)
            return true;
    }
    // errno belongs to whichever rename was tried last.
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + from + QStringLiteral(" -> ") + to;
    return false;
}

} // namespace orvane
