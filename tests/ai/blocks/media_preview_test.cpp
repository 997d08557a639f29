/*
 * Checks how media files are loaded and shown, for files in a cloud workspace and for files in a
 * local project folder. The cloud tests run against fake routes and a fake clock, so a test
 * decides which bytes arrive, which reads fail and when an answer comes. Loading may finish later,
 * so a test normally creates a view, lets mediaTestSettle run the event loop and only then looks
 * at the image, the title or the temporary copy. The last test drives the image view alone, with
 * wheel and mouse events.
 */
#include "app/ai/blocks/audio_helper.h"
#include "app/ai/blocks/media_image_view.h"
#include "app/ai/blocks/media_preview_widget.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_cloud_file_routes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

// Encodes a plain image in memory. The tests tell images apart by size alone, so files that must
// not be confused need different dimensions.
QByteArray mediaTestPng(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives an empty string when there is no body or no title label in it, as when an image is shown,
// so callers need no null check.
QString mediaTestTitle(const MediaPreviewWidget &view)
{
    const auto *label = view.body() ? view.body()->findChild<QLabel *>(QStringLiteral("mediaPanelTitle")) : nullptr;
    return label ? label->text() : QString();
}

// ASSERT_TRUE returns from the function it stands in, so this helper must return void; a failure
// ends the helper but not the calling test.
void mediaTestWrite(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// Runs at most 50 rounds of events and reports whether loading ended. Callers assert on the
// result, since the state of a view still loading says nothing about the outcome.
bool mediaTestSettle(const MediaPreviewWidget &view)
{
    for (int i = 0; i < 50 && view.isLoading(); ++i)
        test::processEvents();
    return !view.isLoading();
}

// Audio here never reaches a sound device: an engine that loads nothing.
class MediaTestSilentEngine final : public AudioEngine {
public:
    // Claims to be ready and hands out fixed numbers, yet no voice is ever valid and lengths and
    // positions stay 0, so code that asks sees nothing playing.
    bool isInitialized() const override { return true; }
    void init() override {}
    void deinit() override {}
    // Completes without suspending, so awaiting it adds no wait.
    QCoro::Task<SourceId> loadFile(QString) override { co_return SourceId(1); }
    QList<SourceId> activeSources() const override { return {1}; }
    void disposeSource(SourceId) override {}
    QList<VoiceHandle> voiceHandles(SourceId) const override { return {}; }
    VoiceHandle play(SourceId, bool) override { return 1; }
    void stop(VoiceHandle) override {}
    bool isValidVoiceHandle(VoiceHandle) const override { return false; }
    bool getPause(VoiceHandle) const override { return false; }
    void setPause(VoiceHandle, bool) override {}
    void seek(VoiceHandle, qint64) override {}
    qint64 getLength(SourceId) const override { return 0; }
    qint64 getPosition(VoiceHandle) const override { return 0; }
};

class MediaPreviewCloud : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is shared by the whole process. Left filled, it could answer with a file from
        // an earlier test in place of the routes set up here.
        CloudWorkspaceFileCache::clear();
        AudioHelper::installForTest(&audio);
    }
    void TearDown() override
    {
        // Order matters: pending events run while the silent audio is still installed, and it is
        // then uninstalled before the fixture destroys the object the pointer refers to.
        test::processEvents();
        AudioHelper::installForTest(nullptr);
        CloudWorkspaceFileCache::clear();
    }
    AudioHelper audio{std::make_shared<MediaTestSilentEngine>()};
    test::FakeClock clock;
    test::FakeCloudFileRoutes routes;
};

TEST_F(MediaPreviewCloud, ImagesUpToTwentyFourMebibytesShowOneByteMoreIsNotFound)
{
    QByteArray atLimit = mediaTestPng(6, 4);
    // Bytes after the image's end do not stop it decoding.
    atLimit.append(QByteArray(MediaPreviewWidget::kMaxCloudBytes - atLimit.size(), '\0'));
    ASSERT_EQ(atLimit.size(), 25165824);
    routes.putBytes(QStringLiteral("assets/big.png"), atLimit);
    routes.putBytes(QStringLiteral("assets/bigger.png"), atLimit + QByteArray(1, '\0'));

    MediaPreviewWidget shown(QStringLiteral("assets/big.png"), QStringLiteral("cloud://p1"), Qt::black);
    ASSERT_TRUE(mediaTestSettle(shown));
    EXPECT_FALSE(shown.isFailed());
    ASSERT_TRUE(shown.hasImage());
    EXPECT_EQ(shown.image().size(), QSize(6, 4));
    // A cloud image stays in memory: nothing is copied for it.
    EXPECT_FALSE(shown.temporaryCopyPath());

    MediaPreviewWidget refused(QStringLiteral("assets/bigger.png"), QStringLiteral("cloud://p1"), Qt::black);
    ASSERT_TRUE(mediaTestSettle(refused));
    EXPECT_TRUE(refused.isFailed());
    EXPECT_EQ(mediaTestTitle(refused), QStringLiteral("File not found"));
}

TEST_F(MediaPreviewCloud, FailuresOfTheFetchShowFileNotFound)
{
    // This file exists but its read is made to fail, unlike the absent one. The user sees the same
    // title for both.
    routes.putBytes(QStringLiteral("assets/fails.png"), mediaTestPng(2, 2));
    routes.failingReads.insert(QStringLiteral("assets/fails.png"));
    struct Case {
        QString path;
        QString root;
    } cases[] = {
        {QStringLiteral("assets/absent.png"), QStringLiteral("cloud://p1")},
        {QStringLiteral("assets/fails.png"), QStringLiteral("cloud://p1")},
        {QStringLiteral("assets/big.png"), QStringLiteral("cloud://")},
        // A path that would climb out of the workspace is never asked for.
        {QStringLiteral("../other/secret.wav"), QStringLiteral("cloud://p1")},
    };
    for (const Case &c : cases) {
        MediaPreviewWidget view(c.path, c.root, Qt::black);
        ASSERT_TRUE(mediaTestSettle(view)) << c.path.toStdString();
        EXPECT_TRUE(view.isFailed()) << c.path.toStdString();
        EXPECT_EQ(mediaTestTitle(view), QStringLiteral("File not found")) << c.path.toStdString();
    }
    // The title alone would not show whether the request was made; the list of reads proves that
    // the path was turned down before any fetch.
    EXPECT_FALSE(routes.reads.contains(QStringLiteral("../other/secret.wav")));
}

TEST_F(MediaPreviewCloud, ALateResultOfThePreviousFileIsNeverShown)
{
    // With 100 ms per read, a.png is due at 100. The switch at 50 makes b.png due at 150, so at
    // 110 only the old answer has come, and at 160 the new one has too.
    routes.readDelayMs = 100;
    routes.putBytes(QStringLiteral("a.png"), mediaTestPng(3, 3));
    routes.putBytes(QStringLiteral("b.png"), mediaTestPng(8, 5));
    MediaPreviewWidget view(QStringLiteral("a.png"), QStringLiteral("cloud://p1"), Qt::black);
    clock.advance(50);
    view.setSource(QStringLiteral("b.png"), QStringLiteral("cloud://p1"));
    clock.advance(60); // a.png answers now
    test::processEvents();
    // The late answer must neither end the loading state nor put its image in place.
    EXPECT_TRUE(view.isLoading());
    EXPECT_FALSE(view.hasImage());
    clock.advance(50);
    ASSERT_TRUE(mediaTestSettle(view));
    ASSERT_TRUE(view.hasImage());
    // 8 by 5 can only be b.png, as the other image is 3 by 3.
    EXPECT_EQ(view.image().size(), QSize(8, 5));
}

TEST_F(MediaPreviewCloud, OtherKindsPlayAPrivateCopyGoneOnTheNextFileAndOnDisposal)
{
    routes.putBytes(QStringLiteral("sounds/my song ü.wav"), QByteArray("RIFF-fake-wave"));
    routes.putBytes(QStringLiteral("clips/intro.mp4"), QByteArray("fake-video"));
    auto first = std::make_unique<MediaPreviewWidget>(QStringLiteral("sounds/my song ü.wav"),
                                                      QStringLiteral("cloud://p1"), Qt::black);
    MediaPreviewWidget second(QStringLiteral("sounds/my song ü.wav"), QStringLiteral("cloud://p1"), Qt::black);
    ASSERT_TRUE(mediaTestSettle(*first));
    ASSERT_TRUE(mediaTestSettle(second));
    ASSERT_TRUE(first->temporaryCopyPath());
    ASSERT_TRUE(second.temporaryCopyPath());
    const QString copy = *first->temporaryCopyPath();
    EXPECT_EQ(first->localFilePath(), first->temporaryCopyPath());
    // The slash, the spaces and the "ü" each become an underscore, so "song ü.wav" ends as
    // "song__.wav"; the extension is kept.
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("orvane_cloud_sounds_my_song__.wav"));
    // Both views show the same file, yet each has its own copy, so one can delete its copy without
    // touching the other's.
    EXPECT_NE(copy, *second.temporaryCopyPath());
    const QFileInfo folder(QFileInfo(copy).absolutePath());
    // Masks out the owner's bits and expects the rest to be empty: group and others may not read,
    // write or enter the folder.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                      QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    QFile read(copy);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("RIFF-fake-wave"));
    // Closed before the view is destroyed, since some platforms refuse to delete a file that is
    // open.
    read.close();

    // Disposing one view leaves the other's copy where it is.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(*second.temporaryCopyPath()));

    const QString secondCopy = *second.temporaryCopyPath();
    QString opened;
    // The opener is shared by all views and here captures a local variable by reference, so it has
    // to be reset before the test returns.
    MediaPreviewWidget::setDefaultAppOpenerForTest([&opened](const QString &file) { opened = file; });
    second.setSource(QStringLiteral("clips/intro.mp4"), QStringLiteral("cloud://p1"));
    // Checked before any events run: setSource itself removes the old copy, without waiting for
    // the new file.
    EXPECT_FALSE(QFileInfo::exists(secondCopy));
    ASSERT_TRUE(mediaTestSettle(second));
    EXPECT_EQ(mediaTestTitle(second), QStringLiteral("Video preview is not available on this platform"));
    auto *open = second.body()->findChild<QPushButton *>(QStringLiteral("mediaOpenInDefaultPlayer"));
    ASSERT_NE(open, nullptr);
    // The view needs a size and has to be shown for the button to be laid out and take a click.
    second.resize(400, 300);
    second.show();
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, *second.temporaryCopyPath());
    MediaPreviewWidget::setDefaultAppOpenerForTest({});
}

TEST(MediaPreviewLocal, KindsFollowTheLowerCasedExtensionAndReadsStayInTheProject)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    mediaTestWrite(root.filePath(QStringLiteral("assets/LOGO.PNG")), mediaTestPng(4, 6));
    // A name that is nothing but ".png" counts as having no extension, so valid image bytes are
    // still shown as a binary file.
    mediaTestWrite(root.filePath(QStringLiteral("assets/.png")), mediaTestPng(4, 6));
    mediaTestWrite(root.filePath(QStringLiteral("assets/broken.png")), QByteArray("not an image"));
    mediaTestWrite(root.filePath(QStringLiteral("bundle.zip")), QByteArray("PK"));
    QTemporaryDir outside;
    mediaTestWrite(outside.filePath(QStringLiteral("secret.png")), mediaTestPng(4, 6));
    // Both temporary folders lie in the same parent, so this relative path leads to a real,
    // readable image. The refusal therefore comes from leaving the project and not from a missing
    // file.
    const QString escape = QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/secret.png");
    // The link's own path lies inside the project and only its target is outside, so comparing
    // path strings would not catch it.
    QFile::link(outside.filePath(QStringLiteral("secret.png")), root.filePath(QStringLiteral("assets/link.png")));

    // Unreadable bytes under an image extension get a title of their own, while a missing file and
    // one outside the project share the same title.
    struct Case {
        QString path;
        bool image;
        QString title;
    } cases[] = {
        {QStringLiteral("assets/LOGO.PNG"), true, QString()},
        {QStringLiteral("assets/.png"), false, QStringLiteral("Binary file")},
        {QStringLiteral("bundle.zip"), false, QStringLiteral("Binary file")},
        {QStringLiteral("assets/broken.png"), false, QStringLiteral("Could not load image")},
        {QStringLiteral("assets/gone.png"), false, QStringLiteral("File not found")},
        {escape, false, QStringLiteral("File not found")},
        {QStringLiteral("assets/link.png"), false, QStringLiteral("File not found")},
    };
    for (const Case &c : cases) {
        MediaPreviewWidget view(c.path, root.path(), Qt::black);
        ASSERT_TRUE(mediaTestSettle(view)) << c.path.toStdString();
        EXPECT_EQ(view.hasImage(), c.image) << c.path.toStdString();
        if (!c.image) {
            EXPECT_EQ(mediaTestTitle(view), c.title) << c.path.toStdString();
        }
    }
    // Without a project root nothing is loaded, so the title is there at once and no settling is
    // needed.
    MediaPreviewWidget none(QStringLiteral("assets/LOGO.PNG"), std::nullopt, Qt::black);
    EXPECT_EQ(mediaTestTitle(none), QStringLiteral("File not found"));
}

TEST(MediaPreviewLocal, TheImageZoomsWithinItsBounds)
{
    MediaImageView view(QStringLiteral("a.png"), Qt::black);
    const QByteArray png = mediaTestPng(10, 10);
    view.setSource(png, std::nullopt);
    view.resize(200, 200);
    for (int i = 0; i < 40; ++i) {
        // 120 is one notch of an ordinary mouse wheel. The pointer stays at the centre of the 200
        // by 200 view.
        QWheelEvent in(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &in);
    }
    // Forty notches run past the upper limit, and the zoom must stop exactly on it. Twice as many
    // then go back, enough to cross the whole range and stop at the lower limit.
    EXPECT_DOUBLE_EQ(view.zoom(), MediaImageView::kMaxScale);
    for (int i = 0; i < 80; ++i) {
        QWheelEvent out(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &out);
    }
    EXPECT_DOUBLE_EQ(view.zoom(), MediaImageView::kMinScale);
    // Dragging from (50, 50) to (70, 40) moves the image by (20, -10). The exact match also needs
    // the pan to be zero beforehand, so zooming at the centre must not have shifted the image.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&view, QPoint(70, 40));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(view.pan(), QPointF(20, -10));
}

} // namespace
} // namespace orvane
