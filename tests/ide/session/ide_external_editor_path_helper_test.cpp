/*
 * Checks the handling of files outside the project, whose editor paths carry the "@external:"
 * prefix. The tests cover three steps: making a short tab label, turning the prefixed path back
 * into a cleaned absolute one, and reading the file as text. Decoding and reading answer with no
 * value when they refuse something.
 */
#include "app/ide/session/ide_external_editor_path_helper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Below a package folder the label is that folder, version included, plus the file name; folders
// between them such as lib are dropped. Elsewhere the label is the file name alone.
TEST(IdeExternalEditorPathHelperTest, LabelsNameThePackageFolderOnlyBelowThePackageHost)
{
    struct Case {
        const char *path;
        const char *label;
    };
    // Backslashes separate like slashes, whatever the platform. The prefix with nothing after it
    // gives an empty label.
    const Case cases[] = {
        {"@external:/home/u/.pub-cache/hosted/pub.dev/provider-6.0.5/lib/provider.dart", "provider-6.0.5/provider.dart"},
        {"@external:C:\\Users\\u\\AppData\\Local\\Pub\\Cache\\hosted\\pub.dev\\http-1.2.0\\lib\\http.dart",
         "http-1.2.0/http.dart"},
        // The host folder itself, or a file straight in it, is no package.
        {"@external:/home/u/.pub-cache/hosted/pub.dev/README.md", "README.md"},
        {"@external:/home/u/notes/todo.txt", "todo.txt"},
        {"@external:", ""},
        {"lib/src/app.dart", "app.dart"},
        {"lib\\main.dart", "main.dart"},
        {"README.md", "README.md"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IdeExternalEditorPathHelper::tabLabelFor(QString::fromUtf8(c.path)), QString::fromUtf8(c.label))
            << c.path;
}

TEST(IdeExternalEditorPathHelperTest, OnlyAnAbsolutePathAfterThePrefixDecodes)
{
    EXPECT_TRUE(IdeExternalEditorPathHelper::isExternalEditorPath(QStringLiteral("@external:/tmp/a")));
    // The prefix counts only at the very start of the path.
    EXPECT_FALSE(IdeExternalEditorPathHelper::isExternalEditorPath(QStringLiteral("lib/@external:/tmp/a")));
    // Dot segments are resolved: /tmp/x/../a.txt becomes /tmp/a.txt.
    EXPECT_EQ(IdeExternalEditorPathHelper::decodeAbsolute(QStringLiteral("@external:/tmp/x/../a.txt")),
              QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(IdeExternalEditorPathHelper::decodeAbsolute(QStringLiteral("@external:\\tmp\\a.txt")),
              QStringLiteral("/tmp/a.txt"));
    // Refused in turn: nothing after the prefix, blanks only, a relative path, a NUL character
    // inside the path, and an absolute path without the prefix.
    const QString refused[] = {
        QStringLiteral("@external:"),
        QStringLiteral("@external:   "),
        QStringLiteral("@external:relative/a.txt"),
        QStringLiteral("@external:/tmp/a") + QChar(0) + QStringLiteral(".txt"),
        QStringLiteral("/tmp/a.txt"),
    };
    for (const QString &path : refused)
        EXPECT_EQ(IdeExternalEditorPathHelper::decodeAbsolute(path), std::nullopt) << path.toStdString();
    // There and back gives the cleaned path, not the exact text that went in.
    EXPECT_EQ(IdeExternalEditorPathHelper::decodeAbsolute(
                  IdeExternalEditorPathHelper::encode(QStringLiteral("/tmp/dir/../b.dart"))),
              QStringLiteral("/tmp/b.dart"));
}

TEST(IdeExternalEditorPathHelperTest, ReadsOnlyARegularFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The bytes C3 A9 are é in UTF-8, so this fails if the text is read in another encoding. The
    // escape ends at the "l"; a letter from a to f there would be taken as part of it.
    out.write("h\xc3\xa9llo");
    // Closing flushes the buffered bytes, which the read below needs to find on disk.
    out.close();
    EXPECT_EQ(IdeExternalEditorPathHelper::readTextFile(file), QStringLiteral("h\u00e9llo"));
    EXPECT_EQ(IdeExternalEditorPathHelper::readTextFile(dir.filePath(QStringLiteral("missing.txt"))), std::nullopt);
    EXPECT_EQ(IdeExternalEditorPathHelper::readTextFile(dir.path()), std::nullopt);
    EXPECT_EQ(IdeExternalEditorPathHelper::readTextFile(QString()), std::nullopt);
    // The device exists on Unix-like systems only. It never ends, so reading it to the end would
    // not return.
    if (QFile::exists(QStringLiteral("/dev/zero"))) {
        EXPECT_EQ(IdeExternalEditorPathHelper::readTextFile(QStringLiteral("/dev/zero")), std::nullopt);
    }
    const QString binary = dir.filePath(QStringLiteral("b.bin"));
    QFile bytes(binary);
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    // The length is given because the data holds a NUL, at which a plain C string would stop after
    // two bytes. The byte FF never occurs in valid UTF-8.
    bytes.write("\xff\xfe\x00x", 4);
    bytes.close();
    EXPECT_EQ(IdeExternalEditorPathHelper::readTextFile(binary), std::nullopt);
}

} // namespace
