#include "app/remote/chat_attachment_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/workspace/ai_cursor_send_images_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using Helper = AiCursorSendImagesHelper;

// Points the search path and the temporary folder at folders of the test.
class ToolFolders {
public:
    ToolFolders() : m_path(qgetenv("PATH")), m_tmp(qgetenv("TMPDIR"))
    {
        qputenv("PATH", bin.path().toUtf8());
        qputenv("TMPDIR", tmp.path().toUtf8());
    }
    ~ToolFolders()
    {
        qputenv("PATH", m_path);
        qputenv("TMPDIR", m_tmp);
    }
    // A fake ffmpeg that records its arguments and writes "JPEG" to its
    // last argument.
    void installFakeFfmpeg()
    {
        const QString script = bin.filePath("ffmpeg");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + bin.filePath("args.txt").toUtf8() +
                   "\"\nfor a; do out=\"$a\"; done\nprintf 'JPEG' > \"$out\"\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList recordedArguments() const
    {
        QFile file(bin.filePath("args.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir bin;
    QTemporaryDir tmp;

private:
    QByteArray m_path;
    QByteArray m_tmp;
};

QByteArray noisyPng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random.generate();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

MessageAttachmentModel attachment(const QString &name, const QString &mime)
{
    MessageAttachmentModel a;
    a.fileName = name;
    a.mimeType = mime;
    return a;
}

Helper::ByteLoader loaderOf(QHash<QString, QByteArray> bytes)
{
    return [bytes](const MessageAttachmentModel &a) -> QCoro::Task<std::optional<QByteArray>> {
        if (!bytes.contains(a.fileName))
            co_return std::nullopt;
        co_return bytes.value(a.fileName);
    };
}

struct RecordingWriter {
    QStringList paths;
    Helper::ProjectFileWriter writer()
    {
        return [this](QByteArray, QString, QString path) -> QCoro::Task<bool> {
            paths << path;
            co_return true;
        };
    }
};

} // namespace

TEST(SendImagesTest, LargeImagesAreReencodedWithFfmpegOrElseAsPng)
{
    const QByteArray big = noisyPng(1000);
    ASSERT_GT(big.size(), 3000000);
    const CursorSendImage inline3mb{QString::fromLatin1(big.toBase64()), std::nullopt, " IMAGE/PNG "};
    {
        ToolFolders tools;
        tools.installFakeFfmpeg();
        const auto prepared = runTask(Helper::prepareVisionImages({inline3mb}));
        ASSERT_EQ(prepared.size(), 1);
        EXPECT_EQ(prepared[0].mimeType, "image/jpeg");
        EXPECT_EQ(QByteArray::fromBase64(prepared[0].data.toLatin1()), "JPEG");
        const QStringList args = tools.recordedArguments();
        ASSERT_EQ(args.size(), 8);
        EXPECT_EQ(args.mid(0, 2), QStringList({"-y", "-i"}));
        EXPECT_TRUE(args[2].endsWith("/in.png"));
        EXPECT_EQ(args.mid(3, 4), QStringList({"-vf", "scale='min(2048,iw)':-2", "-q:v", "4"}));
        EXPECT_TRUE(args[7].endsWith("/out.jpg"));
        EXPECT_TRUE(QDir(tools.tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
    {
        ToolFolders noFfmpeg;
        const auto prepared = runTask(Helper::prepareVisionImages({inline3mb}));
        ASSERT_EQ(prepared.size(), 1);
        EXPECT_EQ(prepared[0].mimeType, "image/png");
        EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(prepared[0].data.toLatin1())).isNull());

        // A type the agent cannot take that nothing can decode is dropped;
        // small acceptable images pass unchanged; bad data is dropped.
        const QByteArray small = noisyPng(8);
        const auto mixed = runTask(Helper::prepareVisionImages(
            {{QString::fromLatin1(QByteArray("not an image").toBase64()), std::nullopt, "image/heic"},
             {QString::fromLatin1(small.toBase64()), std::nullopt, "image/png"},
             {"@@@", std::nullopt, "image/png"}}));
        ASSERT_EQ(mixed.size(), 1);
        EXPECT_EQ(mixed[0].data, QString::fromLatin1(small.toBase64()));
    }
}

TEST(SendImagesTest, InlineImagesAreStagedByTheirPosition)
{
    const QString data = QString::fromLatin1(QByteArray("img").toBase64());
    RecordingWriter recorder;
    const auto staged = runTask(Helper::stageVisionImagesForWorkspace(
        {{data, std::nullopt, "image/png"}, {QString(), QString("shots/a.png"), "image/png"},
         {data, std::nullopt, "image/jpeg"}, {data, std::nullopt, "image/webp"}, {"  ", std::nullopt, "image/png"}},
        "cloud://p1", recorder.writer()));
    EXPECT_EQ(recorder.paths, QStringList({".orvane/staged-attachments/vision_0.png",
                                           ".orvane/staged-attachments/vision_2.jpg",
                                           ".orvane/staged-attachments/vision_3.webp"}));
    ASSERT_EQ(staged.size(), 4);
    EXPECT_EQ(staged[1].path, QString("shots/a.png"));
    EXPECT_EQ(staged[0].toJson(), (Json{{"path", ".orvane/staged-attachments/vision_0.png"}, {"mimeType", "image/png"}}));

    // Without a project root they stay inline.
    const QList<CursorSendImage> images{{data, std::nullopt, "image/png"}};
    EXPECT_EQ(runTask(Helper::stageVisionImagesForWorkspace(images, "  ", recorder.writer())), images);
}

TEST(SendImagesTest, WebAssetsAreNeverOverwritten)
{
    QTemporaryDir project;
    QDir(project.path()).mkpath("public/images");
    QFile existing(project.filePath("public/images/shot.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("original");
    existing.close();

    const QList<MessageAttachmentModel> attachments{attachment("shot.png", "image/png"), attachment("shot.png", "image/png"),
                                                    attachment("clip.mp4", "video/mp4"),
                                                    attachment("logo.svg", "image/svg+xml")};
    const auto loader = loaderOf({{"shot.png", "new"}, {"clip.mp4", "video"}, {"logo.svg", "<svg/>"}});
    const Helper::ProjectFileWriter toDisk = [](QByteArray bytes, QString root, QString path) {
        return ProjectWorkspaceHelper::writeBinaryFile(bytes, root, path);
    };
    const auto local = runTask(Helper::stageMediaAttachments(attachments, project.path(), "web_basic", loader,
                                                             {"shot.png"}, toDisk));
    QStringList paths;
    for (const auto &s : local)
        paths << s.relativePath;
    EXPECT_EQ(paths, QStringList({"public/images/shot_2.png", "public/images/shot_3.png", "public/video/clip.mp4"}));
    QFile kept(project.filePath("public/images/shot.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "original");
    EXPECT_TRUE(local[0].sentAsVision);
    EXPECT_EQ(local[2].mimeType, "video/mp4");

    // A cloud project's listing plays the part of the disk.
    RecordingWriter recorder;
    const auto cloud = runTask(Helper::stageMediaAttachments(
        attachments.mid(0, 2), "cloud://p1", "web_basic", loader, {}, recorder.writer(),
        [](QString) -> QCoro::Task<QStringList> { co_return QStringList{"public/images/other.png"}; }));
    EXPECT_EQ(recorder.paths, QStringList({"public/images/shot.png", "public/images/shot_2.png"}));

    // An app project keeps everything under the staging folder.
    RecordingWriter app;
    runTask(Helper::stageMediaAttachments(attachments, "cloud://p1", "", loader, {}, app.writer(),
                                          [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); }));
    EXPECT_EQ(app.paths, QStringList({".orvane/staged-attachments/shot.png", ".orvane/staged-attachments/shot_2.png",
                                      ".orvane/staged-attachments/clip.mp4"}));
}

TEST(SendImagesTest, FileNamesAreSanitisedAndConfined)
{
    struct Case {
        const char *name;
        const char *sanitised;
    };
    const Case cases[] = {
        {" my shot (1).png ", "my shot _1_.png"}, {"$$$", "___"}, {"   ", "attachment"},
        {"..", "attachment"},                      {"...", "attachment"}, {"../../etc/passwd", ".._.._etc_passwd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatAttachmentHelper::sanitizeFileName(c.name), QString(c.sanitised)) << c.name;
    EXPECT_EQ(Helper::stagingRelativePath("..", "image/png", "web_scroll"), "public/images/attachment");
    EXPECT_EQ(Helper::_uniqueRelativePath("a/noext", {"a/noext"}), "a/noext_2");

    QTemporaryDir project;
    EXPECT_FALSE(runTask(ProjectWorkspaceHelper::writeBinaryFile("x", project.path(), "../escape.png")));
    EXPECT_FALSE(runTask(ProjectWorkspaceHelper::writeBinaryFile("", project.path(), "a.png")));
    EXPECT_TRUE(runTask(ProjectWorkspaceHelper::writeBinaryFile("x", project.path(), "a\\b\\c.png")));
    EXPECT_TRUE(QFile::exists(project.filePath("a/b/c.png")));
}

TEST(SendImagesTest, ThePromptSectionSaysWhereTheFilesAre)
{
    const QList<MessageAttachmentModel> attachments{attachment("a.png", "image/png"), attachment("v.mp4", "video/mp4"),
                                                    attachment("w.mov", "video/quicktime")};
    const QList<StagedChatImageAttachment> staged{{"a.png", "public/images/a.png", "image/png", true},
                                                  {"v.mp4", "public/video/v.mp4", "video/mp4", false},
                                                  {"w.mov", "public/video/w.mov", "video/quicktime", false}};
    const QString section = Helper::buildAgentOverlay(attachments, staged, false, {{"v.mp4", 3}, {"w.mov", 0}});
    const QStringList lines = section.split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "## Orvane chat attachments (binding)");
    EXPECT_TRUE(lines[1].startsWith("The user attached an image with this message. The file is saved"));
    EXPECT_TRUE(lines[2].startsWith("The user attached 2 videos. Full clips are staged on disk"));
    EXPECT_TRUE(lines[2].contains(" 3 sampled JPEG frame(s)"));
    EXPECT_EQ(lines[4], "- a.png → public/images/a.png (image/png, vision + disk)");
    EXPECT_EQ(lines[5], "- v.mp4 → public/video/v.mp4 (video/mp4, sampled frames in vision + disk)");
    EXPECT_EQ(lines[6], "- w.mov → public/video/w.mov (video/quicktime, disk only)");

    const QString failed = Helper::buildAgentOverlay(attachments.mid(0, 1), {}, false, {});
    EXPECT_EQ(failed, "## Orvane chat attachments (binding)\n"
                      "The user attached image(s) with this message, but they could not be saved into the project. "
                      "Ask the user to re-attach a smaller screenshot.\n"
                      "Media staging failed — ask the user to re-attach the file if you need the asset on disk.\n"
                      "- a.png (image/png)");
    EXPECT_EQ(Helper::buildAgentOverlay({attachment("logo.svg", "image/svg+xml")}, {}, false, {}), "");
}

TEST(SendImagesTest, StagedPathsCountAsEditsOnlyOnceTheAgentUsedThem)
{
    const QStringList staged{"public/images/a.png"};
    EXPECT_TRUE(Helper::isUnappliedStagedAttachmentPath({}, "/srv/app/public/images/a.png", staged));
    EXPECT_FALSE(Helper::isUnappliedStagedAttachmentPath({"public\\images\\a.png"}, "/srv/app/public/images/a.png",
                                                         staged));
    EXPECT_FALSE(Helper::isUnappliedStagedAttachmentPath({}, "lib/main.dart", staged));
    EXPECT_FALSE(Helper::isUnappliedStagedAttachmentPath({}, "public/images/a.png", {}));
}
