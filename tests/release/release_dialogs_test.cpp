/*
 * Tests the release library, publish and changelog dialogs as real widgets in a window, against a
 * faked store, back end and clock. The shared fixture wires the fakes into the app container
 * before each test and closes whatever is still open afterwards. A test opens a dialog through its
 * show function and keeps the pending task, lets events and fake time run until the widget
 * appears, acts on it, then waits for the task to end. Timed waits are released by advancing the
 * fake clock, so a test can hold a build or a file picker half way and look at the dialog
 * meanwhile.
 */
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/platform/app_constant.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/native_file_picker_helper.h"
#include "app/release/controller_app_release.h"
#include "app/release/publish_app_release_dialog.h"
#include "app/release/publish_app_release_library_dialog.h"
#include "app/roadmap/changelog_entry_model.h"
#include "app/shell/app_changelog_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/release/release_fake_backend.h"
#include "tests/release/release_test_env.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// One library document as the dialog reads it from the store. Id, build time and version are the
// parts that vary between entries. The id goes into the storage path here, while the document's
// own key is chosen by the caller of store.put, so both must be given the same id.
QVariantMap libraryDoc(const QString &id, qint64 builtAtMs, const QString &version)
{
    // Linux builds are filed under the platform value "windows", here and in the storage path; the
    // dialog opened with false reads them and titles itself "Linux library".
    return {{"platform", "windows"},
            {"version", version},
            {"fileName", "orvane-builder-linux.tar.gz"},
            {"storagePath", "AppReleases/library/windows/" + id + "/orvane-builder-linux.tar.gz"},
            {"sizeBytes", 98566144},
            {"builtAt", QDateTime::fromMSecsSinceEpoch(builtAtMs, Qt::UTC)},
            {"builtByUid", "staff-1"},
            {"builtByDisplayName", "Ana Staff"},
            {"hostLabel", "linux"}};
}

// Opens the process-wide storage once, in a temporary folder. The folder is static because the
// storage singleton outlives a single test; a folder owned by the fixture would be deleted under
// it after the first one.
GetStorageHelper &releaseLocalStore()
{
    static QTemporaryDir dir;
    auto &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        runTask(storage.initAt(dir.path()));
    return storage;
}

// Each test gets a new fixture object, but the local storage is shared by the whole process, which
// is why the saved checkout path is removed both before and after a test.
class ReleaseDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        releaseLocalStore().getStorage().remove(AppConstant::appReleaseRepoPathKey);
        appContainer().resetForTest();
        // Set after the reset, so that the backend lands on the controller this test's dialogs
        // will get.
        appContainer().read<ControllerAppRelease>().setBackend(fake.backend());
        window.resize(1000, 800);
        window.show();
        QApplication::setActiveWindow(&window);
        clock.advance(1);
    }

    void TearDown() override
    {
        NativeFilePickerHelper::setDialogs({});
        // findChildren returns a list of its own, so closing a route cannot disturb the loop. This
        // also closes a dialog that a failed assertion left open.
        for (OrvaneModalRoute *route : window.findChildren<OrvaneModalRoute *>())
            route->pop(std::nullopt);
        clock.advance(1000);
        // Deletes the closed dialogs now: processEvents does not carry out deferred deletes, and
        // the widgets should be gone before the container they use is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The controller's backend calls into `fake` through a raw pointer, so the container is
        // reset while this fixture still exists.
        appContainer().resetForTest();
        releaseLocalStore().getStorage().remove(AppConstant::appReleaseRepoPathKey);
        runTask(releaseLocalStore().flush());
    }

    // Finds the open dialog of type T, or null. A popped dialog can stay in the widget tree until
    // its deferred delete runs, so a widget counts only if its route is not closed; otherwise a
    // test could pick up the dialog it has just dismissed.
    template<typename T>
    T *find() const
    {
        const auto all = window.findChildren<T *>();
        for (T *widget : all) {
            OrvaneModalRoute *route = OrvaneModalRoute::of(widget);
            if (route && !route->isClosed())
                return widget;
        }
        return nullptr;
    }

    // Lets coroutines and the dialog's entrance run.
    void settle()
    {
        // Five rounds give 500 ms of fake time. Events run before each step, so a timer started in
        // one round can come due in a later one, which a single jump of 500 ms could miss.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            clock.advance(100);
        }
    }

    static OrvaneButton *buttonIn(QWidget *root, const QString &text)
    {
        for (OrvaneButton *button : root->findChildren<OrvaneButton *>())
            if (button->text() == text && button->isVisibleTo(root))
                return button;
        return nullptr;
    }

    // Empty when no message is showing, so a comparison with the expected text fails instead of
    // reading through null.
    QString snackBar() const { return messenger->current() ? messenger->current()->content : QString(); }

    // Members are destroyed in reverse order: the window and its dialogs go before the fake back
    // end they call into, and the clock goes last.
    FakeClock clock;
    StoreFixture store;
    ReleaseFakeBackend fake;
    QWidget window;
    OrvaneScaffoldMessenger *messenger = new OrvaneScaffoldMessenger(new QWidget, &window);
};

} // namespace

TEST_F(ReleaseDialogsTest, LibraryOfOneHighlightsItAsLatestAndEnterChoosesIt)
{
    messenger->resize(1000, 800);
    store.put(AppConstant::releaseLibraryPath + "/a", libraryDoc("a", 1767225600000, "1.4.2"));
    // observe starts the dialog and hands back a record to look at later. Waiting with runTask
    // here would block, since the task ends only when the dialog closes.
    auto chosen = observe(showPublishAppReleaseLibraryDialog(messenger, false, std::nullopt));
    settle();
    auto *dialog = find<PublishAppReleaseLibraryDialogWidget>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Linux library"));
    EXPECT_EQ(dialog->subtitleLabel()->text(), QStringLiteral("1 Linux installer · Pick one to attach."));
    ASSERT_EQ(dialog->tiles().size(), 1);
    auto *tile = dialog->tiles().first();
    EXPECT_TRUE(tile->isHighlighted());
    EXPECT_EQ(tile->chips(), (QStringList{".tar.gz", "Latest"}));
    // 1767225600000 ms is midnight UTC on 1 January 2026, and 98566144 bytes / 1048576 = 94.0 MB.
    // What stands between the date and the name is left unchecked.
    EXPECT_TRUE(tile->detailsText().startsWith(QStringLiteral("Built on Linux · Jan 1, 2026")));
    EXPECT_TRUE(tile->detailsText().endsWith(QStringLiteral(" · Ana Staff · 94.0 MB")));
    EXPECT_TRUE(dialog->useButton()->isVisibleTo(dialog));
    settle();
    renderIfAsked(&window, QStringLiteral("release_library_dialog"));

    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return chosen->done; }));
    // Two levels: the outer value is set once the task has finished, the inner one holds the
    // artifact if one was chosen. Both are checked before the artifact is read.
    ASSERT_TRUE(chosen->value && *chosen->value);
    EXPECT_EQ((*chosen->value)->artifactId, QStringLiteral("a"));
}

TEST_F(ReleaseDialogsTest, DeletingTheHighlightedEntryMovesTheHighlightToTheNewest)
{
    messenger->resize(1000, 800);
    // Built 100 seconds apart and listed newest first: new, mid, old. So index 1 is mid at first,
    // and old once mid is deleted.
    store.put(AppConstant::releaseLibraryPath + "/old", libraryDoc("old", 1767225600000, "1.0.0"));
    store.put(AppConstant::releaseLibraryPath + "/mid", libraryDoc("mid", 1767225700000, "1.1.0"));
    store.put(AppConstant::releaseLibraryPath + "/new", libraryDoc("new", 1767225800000, "1.2.0"));
    // "gone" is no longer in the library: the newest is highlighted, no "In use".
    auto chosen = observe(showPublishAppReleaseLibraryDialog(messenger, false, QStringLiteral("gone")));
    settle();
    auto *dialog = find<PublishAppReleaseLibraryDialogWidget>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(dialog->highlightedId(), QStringLiteral("new"));
    for (auto *tile : dialog->tiles())
        EXPECT_FALSE(tile->chips().contains(QStringLiteral("In use")));

    dialog->highlight(QStringLiteral("mid"));
    // Observed rather than run to its end, because the task stops at the confirm dialog until the
    // click below.
    auto deleting = observe(dialog->deleteArtifact(dialog->artifacts().at(1)));
    settle();
    auto *confirm = find<OrvaneConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->message()->text(),
              QStringLiteral("Remove 1.1.0 from the Linux library? This cannot be undone."));
    confirm->confirmButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return deleting->done; }));
    EXPECT_EQ(dialog->artifacts().size(), 2);
    EXPECT_EQ(dialog->highlightedId(), QStringLiteral("new"));
    // The entry must be gone from the store too, not just from the dialog's list.
    EXPECT_FALSE(store.read(AppConstant::releaseLibraryPath + "/mid"));

    // While one download waits for its destination, delete does nothing.
    NativeFilePickerHelper::setDialogs(
        {.save = [](QString, QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_await Clock::delay(60000);
            co_return std::nullopt;
        }});
    auto downloading = observe(dialog->downloadArtifact(dialog->artifacts().at(0)));
    // The download hangs in the save picker for 60000 ms, so this delete must return at once: done
    // is checked without pumping events, and no confirm dialog may have opened.
    auto refused = observe(dialog->deleteArtifact(dialog->artifacts().at(1)));
    EXPECT_TRUE(refused->done);
    EXPECT_EQ(find<OrvaneConfirmDialog>(), nullptr);
    // Ends the picker without a destination, so that the download task finishes before the test
    // leaves and the dialog is destroyed.
    clock.advance(60000);
    ASSERT_TRUE(pumpUntil([&] { return downloading->done; }));
}

// Takes one dialog through a bad folder, a build, a failed publish and a successful one. The steps
// depend on each other: the archive from the build is what makes publishing possible.
TEST_F(ReleaseDialogsTest, PublishDialogLocksEverythingWhileABuildRuns)
{
    ReleaseCheckout checkout;
    // Must come before the dialog opens, which then shows version 2.0.0 without anything being
    // typed.
    AppReleaseBuildHelper::saveRepoPath(checkout.checkout);
    auto closed = observe(showPublishAppReleaseDialog(messenger));
    settle();
    auto *dialog = find<PublishAppReleaseDialogWidget>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->versionField()->controller()->text(), QStringLiteral("2.0.0"));
    EXPECT_FALSE(dialog->publishButton()->isEnabled());
    renderIfAsked(&window, QStringLiteral("release_publish_dialog"));

    dialog->folderField()->controller()->setText(checkout.path(QStringLiteral("missing")));
    runTask(dialog->generate(false));
    EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Project folder does not exist."));
    // The folder check comes before the build, so the back end is not asked at all.
    EXPECT_EQ(fake.builds, 0);

    // The fake's operations with two replaced: a build that stays unfinished for 5000 ms and an
    // upload that fails. The other operations still reach the fake.
    ControllerAppRelease::Backend slow = fake.backend();
    // The lambda uses its captured this after the wait. Captures live in the lambda, not in the
    // coroutine, so the backend in use must not be replaced before the build has ended; the swap
    // back comes after building->done.
    slow.buildLinux = [this](AppReleaseProgress progress, QString) -> QCoro::Task<QString> {
        progress(0.25, QStringLiteral("Compiling"));
        co_await Clock::delay(5000);
        co_return fake.archive();
    };
    slow.uploadFile = [](QString, QString, QString, qint64) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    appContainer().read<ControllerAppRelease>().setBackend(slow);
    dialog->folderField()->controller()->setText(checkout.checkout);
    dialog->titleField()->controller()->setText(QStringLiteral("Orvane Vivodur 2.0"));
    dialog->bodyField()->controller()->setText(QStringLiteral("### Features\n- Faster"));
    auto building = observe(dialog->generate(false));
    // The build has now reported its progress and is parked in its delay, so the checks below see
    // the dialog in mid-build.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isBusy());
    for (OrvaneTextField *field : {dialog->versionField(), dialog->titleField(), dialog->bodyField(),
                                   dialog->folderField()})
        EXPECT_TRUE(field->isReadOnly());
    for (const bool forMac : {true, false}) {
        EXPECT_FALSE(dialog->row(forMac).generate->isEnabled());
        EXPECT_FALSE(dialog->row(forMac).choose->isEnabled());
    }
    EXPECT_FALSE(dialog->browseButton()->isEnabled());
    EXPECT_FALSE(dialog->publishButton()->isEnabled());
    EXPECT_EQ(dialog->row(false).generate->text(), QStringLiteral("Generating…"));
    EXPECT_EQ(dialog->detailLabel()->text(), QStringLiteral("Compiling"));
    EXPECT_TRUE(dialog->progressBar()->isVisibleTo(dialog));

    clock.advance(5000);
    ASSERT_TRUE(pumpUntil([&] { return building->done; }));
    EXPECT_FALSE(dialog->isBusy());
    // Built, but not kept in the library: the local archive can still be published.
    EXPECT_EQ(dialog->row(false).selection->text(), QStringLiteral("orvane-builder-linux.tar.gz (not in library)"));
    EXPECT_TRUE(dialog->errorLabel()->text().startsWith(QStringLiteral("Installer built, but uploading it")));
    EXPECT_TRUE(dialog->publishButton()->isEnabled());

    // A failed publish keeps what was typed and chosen.
    appContainer().read<ControllerAppRelease>().setBackend(fake.backend());
    // Without a reply map the publish counts as failed, and the dialog must stay open for another
    // try.
    fake.publishReply.reset();
    runTask(dialog->publish());
    EXPECT_EQ(snackBar(), QStringLiteral("Could not publish release. Check your connection and try again."));
    EXPECT_EQ(dialog->titleField()->controller()->text(), QStringLiteral("Orvane Vivodur 2.0"));
    EXPECT_TRUE(dialog->row(false).localPath);
    EXPECT_FALSE(closed->done);

    fake.publishReply = QVariantMap{{"ok", true}};
    runTask(dialog->publish());
    ASSERT_TRUE(pumpUntil([&] { return closed->done; }));
    // The fake records a publish before it answers, so a failed call leaves an entry as well;
    // last() takes the newest.
    EXPECT_EQ(fake.publishes.last().version, QStringLiteral("2.0.0"));
}

TEST_F(ReleaseDialogsTest, ChangelogDialogPicture)
{
    messenger->resize(1000, 800);
    const auto entry = ChangelogEntryModel::fromMap(
        {{"title", "Orvane Vivodur 2.0"},
         {"version", "2.0.0"},
         {"body", "### Features\n- Signed Linux releases\n- Release notes after an update\n\n### Bug fixes\n- Faster start"}});
    auto closed = observe(showAppChangelogDialog(messenger, entry, {}));
    settle();
    ASSERT_NE(find<AppChangelogDialogWidget>(), nullptr);
    // Rendered before the click, while the dialog is still open.
    renderIfAsked(&window, QStringLiteral("release_changelog_dialog"));
    find<AppChangelogDialogWidget>()->continueButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return closed->done; }));
}
