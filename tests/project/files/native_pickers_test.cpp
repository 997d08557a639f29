/*
 * Checks the native picker wrappers without opening a real dialog. A fixture swaps in coroutine
 * fakes that record each request and answer from its fields, and the tests drive the pickers
 * through the task runner. The fakes go in through a static setter, so they are shared state that
 * has to be put back after each test. The cases pin how raw dialog answers are cleaned, what a
 * caller gets on cancel, failure or refusal, and which pickers share one busy guard.
 */
#include "app/project/native_file_picker_helper.h"

#include "app/ui/async_action_guard.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using Picker = NativeFilePickerHelper;

namespace {

// The dialogs answer what a test queues; every call is recorded.
class NativePickersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Picker::Dialogs fake;
        fake.open = [this](QString title, QString filter, bool multiple) -> QCoro::Task<QStringList> {
            asked << QStringLiteral("open:") + title + QLatin1Char('|') + filter + (multiple ? "|many" : "|one");
            // With a gate set, the dialog stays suspended until the promise finishes, so a test
            // can hold one picker open and try others. The request is recorded before the wait and
            // shows up even while pending.
            if (gate) {
                auto future = gate->future();
                co_await future;
            }
            if (failOpen)
                throw std::runtime_error("no display");
            co_return openAnswer;
        };
        fake.save = [this](QString title, QString filter, QString name) -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("save:") + title + QLatin1Char('|') + filter + QLatin1Char('|') + name;
            co_return saveAnswer;
        };
        fake.folder = [this](QString description) -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("folder:") + description;
            co_return folderAnswer;
        };
        // The fakes capture this, so they must be replaced before the fixture dies; TearDown
        // reinstalls the set handed back here.
        previous = Picker::setDialogs(fake);
    }
    void TearDown() override { Picker::setDialogs(previous); }

    QString file(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The local QFile is closed, and so flushed, on return; the picker then sees the full size
        // on disk.
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    Picker::Dialogs previous;
    QStringList asked;
    QStringList openAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QString> folderAnswer;
    bool failOpen = false;
    std::shared_ptr<QPromise<void>> gate;
};

} // namespace

TEST_F(NativePickersTest, PickedFilesCarryNameTypeAndSizeAndVanishedOnesAreDropped)
{
    const QString png = file("shot one.PNG", QByteArray(10, 'x'));
    const QString mp4 = file("clip.mp4", QByteArray(3, 'y'));
    // Four raw answers give two files: a trailing carriage return and enclosing double quotes are
    // stripped, a missing file and a blank entry are dropped.
    openAnswer = {png + QLatin1Char('\r'), dir.filePath(QStringLiteral("gone.txt")), QStringLiteral("  "),
                  QLatin1Char('"') + mp4 + QLatin1Char('"')};
    const QList<ChatPickedFile> files = test::runTask(Picker::pickFiles(QStringLiteral("Choose file(s) to attach")));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0), (ChatPickedFile{QStringLiteral("shot one.PNG"), png, QStringLiteral("image/png"), 10}));
    EXPECT_EQ(files.at(1), (ChatPickedFile{QStringLiteral("clip.mp4"), mp4, QStringLiteral("video/mp4"), 3}));
    EXPECT_EQ(asked, QStringList{"open:Choose file(s) to attach|All files (*)|many"});

    // Cancelled, and a dialog that fails: the empty list, logged only on failure.
    test::LogCapture logs;
    openAnswer.clear();
    EXPECT_TRUE(test::runTask(Picker::pickFiles(QStringLiteral("t"))).isEmpty());
    EXPECT_EQ(logs.lines(), QStringList());
    failOpen = true;
    EXPECT_TRUE(test::runTask(Picker::pickFiles(QStringLiteral("t"))).isEmpty());
    EXPECT_TRUE(logs.contains(QStringLiteral("NativeFilePickerHelper.pickFiles: ")));
    // The throwing path has to release the guard too, or later file dialogs would be refused.
    EXPECT_FALSE(GlobalActionGuards::filePicker().isBusy());
}

TEST_F(NativePickersTest, OneFileDialogAtATimeButTheProjectFolderHasItsOwnGuard)
{
    gate = std::make_shared<QPromise<void>>();
    gate->start();
    const QString skill = file("SKILL.md", "# skill");
    openAnswer = {skill};
    auto skillFile = test::observe(Picker::pickSkillMarkdownFile());
    ASSERT_FALSE(skillFile->done);

    // Refusal is immediate: the task is done without pumping and holds its type's empty value. The
    // final check of asked proves that no second dialog was requested.
    auto refused = test::observe(Picker::pickFiles(QStringLiteral("Attach screenshot, recording, or file")));
    ASSERT_TRUE(refused->done);
    EXPECT_TRUE(refused->value->isEmpty());
    auto refusedFolder = test::observe(Picker::pickSkillFolder());
    ASSERT_TRUE(refusedFolder->done);
    EXPECT_EQ(*refusedFolder->value, std::nullopt);

    folderAnswer = QStringLiteral("  /home/u/repo \n");
    // This completes while the skill picker still waits at the gate. Surrounding spaces and the
    // newline are trimmed.
    EXPECT_EQ(test::runTask(NativeFolderPickerHelper::pickFolder()), std::optional<QString>("/home/u/repo"));

    gate->finish();
    ASSERT_TRUE(test::pumpUntil([&] { return skillFile->done; }));
    EXPECT_EQ(*skillFile->value, std::optional<QString>(skill));
    EXPECT_EQ(asked, (QStringList{"open:Choose a skill file (SKILL.md)|Markdown files (*.md);;All files (*)|one",
                                  "folder:Select Orvane Vivodur project folder"}));
    gate.reset();

    folderAnswer = std::nullopt;
    EXPECT_EQ(test::runTask(NativeFolderPickerHelper::pickFolder()), std::nullopt);
    // Enclosing single quotes come off a folder answer. The call also shows that the shared guard
    // is free again after the gated picker ended.
    folderAnswer = QStringLiteral("'/skills/a'");
    EXPECT_EQ(test::runTask(Picker::pickSkillFolder()), std::optional<QString>("/skills/a"));
    EXPECT_EQ(asked.last(), QStringLiteral("folder:Choose a skill folder"));
}

TEST_F(NativePickersTest, InstallerSaveNeedsANameAndKeepsQuotes)
{
    // A name that is blank after trimming ends the call before any dialog is asked.
    EXPECT_EQ(test::runTask(Picker::saveDesktopInstaller(false, QStringLiteral("   "))), std::nullopt);
    EXPECT_TRUE(asked.isEmpty());
    // Only the line ending is removed from the answer; the apostrophe inside the name stays. The
    // suggested name is trimmed before it reaches the dialog.
    saveAnswer = QStringLiteral("/home/u/O'Neil setup.tar.gz\r\n");
    EXPECT_EQ(test::runTask(Picker::saveDesktopInstaller(false, QStringLiteral(" O'Neil setup.tar.gz "))),
              std::optional<QString>("/home/u/O'Neil setup.tar.gz"));
    EXPECT_EQ(asked, QStringList{"save:Save Orvane Vivodur installer|Release archives (*.tar.gz)|O'Neil setup.tar.gz"});
}
