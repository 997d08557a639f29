/*
 * Checks how local files become chat attachments: reading paths into file records, asking the
 * picker, cleaning names, labelling sizes and loading bytes. Tests that need real files create
 * them in a temporary folder, which is removed when the test ends. The picker is replaced by a
 * fake for the length of one test. Bad paths are expected to be skipped or answered with none, not
 * to raise an error.
 */
#include "app/remote/chat_attachment_helper.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Creates a file for a test and returns its full path. The QFile closes on return, so the bytes
// are on disk before the caller uses the path.
QString writeAttachmentFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // An EXPECT and not an ASSERT, because GoogleTest allows ASSERT only in functions that return
    // void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(ChatAttachmentHelperTest, PickedFilesFromPathsSkipsBlankAndMissingPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shot = writeAttachmentFile(dir, QStringLiteral("shot.PNG"), "12345");
    const QString notes = writeAttachmentFile(dir, QStringLiteral("notes"), "");
    // A folder exists but is not a file, so it must be skipped just like the missing path.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    const QList<ChatPickedFile> picked = ChatAttachmentHelper::pickedFilesFromPaths(
        {shot, QStringLiteral("   "), QString(), dir.filePath(QStringLiteral("missing.txt")),
         dir.filePath(QStringLiteral("folder")), notes});
    // The order of the input is kept. The upper-case extension still gives image/png, and a file
    // that has no extension and no content is kept with the general type and size 0.
    const QList<ChatPickedFile> expected{
        {QStringLiteral("shot.PNG"), shot, QStringLiteral("image/png"), 5},
        {QStringLiteral("notes"), notes, QStringLiteral("application/octet-stream"), 0},
    };
    EXPECT_EQ(picked, expected);
    EXPECT_TRUE(ChatAttachmentHelper::pickedFilesFromPaths({}).isEmpty());
}

TEST(ChatAttachmentHelperTest, PickFilesAsksThePickerWithItsTitle)
{
    ScopedPort<ChatFilePicker, FakeChatFilePicker> picker;
    picker->picked = {{QStringLiteral("a.txt"), QStringLiteral("/tmp/a.txt"), QStringLiteral("text/plain"), 1}};
    EXPECT_EQ(runTask(ChatAttachmentHelper::pickFiles()), picker->picked);
    // The list has one entry, so the picker was opened exactly once.
    EXPECT_EQ(picker->titles, QStringList{QStringLiteral("Choose file(s) to attach")});
}

TEST(ChatAttachmentHelperTest, SanitizeKeepsLettersDigitsAndSafePunctuation)
{
    struct Case {
        QString name;
        QString sanitised;
    };
    // Each character that is not allowed becomes one underscore, so "(1)" turns into "_1_". Inner
    // blanks stay, but a name that is empty or all blanks becomes "attachment".
    const Case cases[] = {
        {QStringLiteral("Report-2026_v1.final.pdf"), QStringLiteral("Report-2026_v1.final.pdf")},
        // Storage paths take ASCII only: accented letters are replaced.
        {QStringLiteral("\u00e9t\u00e9 photo.jpg"), QStringLiteral("_t_ photo.jpg")},
        {QStringLiteral("my photo (1).png"), QStringLiteral("my photo _1_.png")},
        {QStringLiteral("   "), QStringLiteral("attachment")},
        {QStringLiteral("a/b\\c:d*e?.png"), QStringLiteral("a_b_c_d_e_.png")},
        {QStringLiteral(""), QStringLiteral("attachment")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatAttachmentHelper::sanitizeFileName(c.name), c.sanitised) << c.name.toStdString();
}

TEST(ChatAttachmentHelperTest, SizeLabelsStepBy1024WithOneDecimal)
{
    // The unit follows from the byte count before rounding: 1048575 is one byte short of a
    // megabyte, so it stays in KB and rounds up to 1024.0KB. Plain bytes have no decimal.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0B"},           {512, "512B"},         {1023, "1023B"},     {1024, "1.0KB"},
        {1536, "1.5KB"},     {2048, "2.0KB"},       {1048575, "1024.0KB"}, {1048576, "1.0MB"},
        {1572864, "1.5MB"},  {10485760, "10.0MB"},
    };
    for (const auto &[bytes, label] : cases)
        EXPECT_EQ(ChatAttachmentHelper::formatSizeLabel(bytes), QString::fromLatin1(label)) << bytes;
}

TEST(ChatAttachmentHelperTest, PickedPathsAreTrimmedAndNamedByTheirLastSegment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeAttachmentFile(dir, QStringLiteral("plan.md"), "abc");
    const QList<ChatPickedFile> picked =
        ChatAttachmentHelper::pickedFilesFromPaths({QStringLiteral("  ") + path + QStringLiteral(" \t")});
    ASSERT_EQ(picked.size(), 1);
    // The outer blanks and the tab are gone from the stored path, not just ignored when the file
    // is looked up.
    EXPECT_EQ(picked[0].path, path);
    EXPECT_EQ(picked[0].name, QStringLiteral("plan.md"));
    EXPECT_EQ(picked[0].sizeBytes, 3);
}

TEST(ChatAttachmentHelperTest, ReadLocalBytesGivesTheBytesOrNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The length is given because the data starts with a zero byte, where QByteArray would
    // otherwise end the text.
    const QString path = writeAttachmentFile(dir, QStringLiteral("blob.bin"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(ChatAttachmentHelper::readLocalBytes(path), QByteArray("\x00\x01\xff", 3));
    // None marks a file that cannot be read, which keeps it apart from an empty file. A folder
    // counts as unreadable too.
    EXPECT_EQ(ChatAttachmentHelper::readLocalBytes(dir.filePath(QStringLiteral("gone.bin"))), std::nullopt);
    EXPECT_EQ(ChatAttachmentHelper::readLocalBytes(dir.path()), std::nullopt);
}
