/*
 * Keeps a temporary project directory that tests fill with files at relative paths and then hand
 * on by its path.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane::test {

// A throw-away project folder filled file by file.
class SiteFolder {
public:
    QString path() const { return dir_.path(); }

    // A failed assertion ends only this call, not the calling test.
    void write(const QString &relative, const QByteArray &content) const
    {
        const QString file = dir_.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(content), content.size());
    }

private:
    QTemporaryDir dir_;
};

} // namespace orvane::test
