#include "app/platform/method_channel_registry.h"
#include "app/remote/clipboard_paste_helper.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The clipboard channel's handler for one test; none afterwards.
struct ScopedClipboardChannel {
    explicit ScopedClipboardChannel(MethodChannelRegistry::Handler handler)
    {
        MethodChannelRegistry::instance().setHandler(ClipboardPasteHelper::channelName, std::move(handler));
    }
    ~ScopedClipboardChannel() { MethodChannelRegistry::instance().setHandler(ClipboardPasteHelper::channelName, {}); }
};

QByteArray clipboardTestPng()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void putPngOnClipboard()
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), clipboardTestPng());
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

TEST(ClipboardPasteHelperTest, ParsesUriListsIntoPaths)
{
    const QString text = QStringLiteral("# copied by a file manager\r\n"
                                        "file:///home/u/a%20b.txt\n"
                                        "\n"
                                        "  /home/u/plain.md  \n"
                                        "https://example.com/x.png\n"
                                        "FILE:///home/u/upper.txt\n"
                                        "file://[bad\n");
    EXPECT_EQ(ClipboardPasteHelper::parseFileUriList(text),
              (QStringList{QStringLiteral("/home/u/a b.txt"), QStringLiteral("/home/u/plain.md"),
                           QStringLiteral("https://example.com/x.png"), QStringLiteral("/home/u/upper.txt")}));
    EXPECT_TRUE(ClipboardPasteHelper::parseFileUriList(QString()).isEmpty());
}

TEST(ClipboardPasteHelperTest, TheHostsAnswerStandsEvenWhenEmpty)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ScopedEnv tmp("TMPDIR", temp.path().toUtf8());
    putPngOnClipboard();

    struct Case {
        const char *name;
        QVariant answer;
        QStringList paths;
    };
    const Case cases[] = {
        {"empty list", QVariantMap{{QStringLiteral("paths"), QVariantList{}}}, {}},
        {"paths trimmed, blanks and nulls dropped",
         QVariantMap{{QStringLiteral("paths"), QVariantList{QStringLiteral(" /a.txt "), QString(), QVariant(),
                                                             QStringLiteral("/b.png")}}},
         {QStringLiteral("/a.txt"), QStringLiteral("/b.png")}},
        {"paths not a list", QVariantMap{{QStringLiteral("paths"), QStringLiteral("/a.txt")}}, {}},
        {"null answer", QVariant(), {}},
    };
    for (const Case &c : cases) {
        int calls = 0;
        ScopedClipboardChannel channel([&](const QString &method, const QVariant &) {
            ++calls;
            EXPECT_EQ(method, QStringLiteral("readAttachmentPaths"));
            return MethodResult::success(c.answer);
        });
        EXPECT_EQ(runTask(ClipboardPasteHelper::readAttachmentPaths()), c.paths) << c.name;
        EXPECT_EQ(calls, 1) << c.name;
    }
    {
        ScopedClipboardChannel channel(
            [](const QString &, const QVariant &) { return MethodResult::failure("E", "clipboard busy"); });
        EXPECT_TRUE(runTask(ClipboardPasteHelper::readAttachmentPaths()).isEmpty());
    }
    // The host answered: the picture on this process's clipboard was not saved.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(ClipboardPasteHelperTest, WithoutAHostHandlerTheClipboardIsReadInProcess)
{
    QTemporaryDir temp;
    // Made before the temporary directory moves into `temp`.
    QTemporaryDir files;
    ASSERT_TRUE(temp.isValid() && files.isValid());
    ScopedEnv tmp("TMPDIR", temp.path().toUtf8());
    ASSERT_FALSE(MethodChannelRegistry::instance().hasHandler(ClipboardPasteHelper::channelName));

    putPngOnClipboard();
    const QStringList paths = runTask(ClipboardPasteHelper::readAttachmentPaths());
    ASSERT_EQ(paths.size(), 1);
    const QFileInfo shot(paths[0]);
    EXPECT_EQ(shot.fileName(), QStringLiteral("screenshot.png"));
    const QFileInfo folder(shot.absolutePath());
    EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("orvane_chat_clipboard_")));
    EXPECT_EQ(folder.absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    QImage read(paths[0]);
    EXPECT_EQ(read.size(), QSize(4, 3));

    // Copied files: only those that exist, in their order; no new folder.
    const QString a = files.filePath(QStringLiteral("a.txt"));
    QFile(a).open(QIODevice::WriteOnly);
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(files.filePath(QStringLiteral("gone.txt"))), QUrl::fromLocalFile(a),
                   QUrl::fromLocalFile(files.path())});
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(runTask(ClipboardPasteHelper::readAttachmentPaths()), (QStringList{a, files.path()}));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
    EXPECT_TRUE(runTask(ClipboardPasteHelper::readAttachmentPaths()).isEmpty());
}
