/*
 * Drives CreateProjectView from its form through provisioning to the opened project, with keys,
 * clicks and a few direct calls. The fixture supplies the view's Deps: createProject waits on the
 * fake clock and then writes the project document, while openEditor and popView just record that
 * they were called. A test thus decides when the write ends by advancing the clock, then pumps
 * events until the outcome shows in opened, in the view's step or in the store. The auth client,
 * embedded functions, picker dialogs and file cache are shared by the whole process, so what is
 * installed is put back afterwards.
 */
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/project/create_project_icon_picker.h"
#include "app/project/create_project_view.h"
#include "app/project/native_file_picker_helper.h"
#include "app/project/project_deletion_helper.h"
#include "app/project/project_export_helper.h"
#include "app/project/project_embedded_functions.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/embedded_functions.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The callbacks in deps capture this fixture, so a view must not outlive it; the tests keep theirs
// as locals. Changes a test makes to deps end with that test, since gtest builds a new fixture for
// each one.
class CreateProjectViewTest : public ::testing::Test {
protected:
    // Application data (workspaces, managed folders) stays in a temp folder.
    QTemporaryDir dataHome;
    // Reads dataHome, so it has to be declared after it. Both stand before the other members,
    // which are therefore built with the variable already pointing at the temp folder.
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    CreateProjectViewTest()
    {
        appContainer().resetForTest();
        // Uids start again at new-1 in each test, so a root cached for an earlier project could
        // otherwise answer for a different one with the same uid.
        ProjectExportHelper::clearCachedRoots();
        // The signed-in user has the uid that createProject below enters as owner and sole member
        // of the new project.
        auth->setUser(test::FakeAuthClient::sampleUser(QStringLiteral("u1")));
        AuthClient::install(auth);
        ProjectEmbeddedFunctions::install();
        deps.createProject = [this](QString, QString name, QString typeId) -> QCoro::Task<std::optional<ProjectModel>> {
            // Counted before the wait, so a second flow shows up even if it does not finish. The
            // uid is formed after the wait from the count at that moment, which gives new-1 for a
            // test's first project.
            ++creates;
            co_await Clock::delay(writeDelayMs);
            ProjectModel project;
            project.uid = QStringLiteral("new-%1").arg(creates);
            project.name = name;
            project.typeId = typeId;
            project.ownerUid = QStringLiteral("u1");
            project.memberUids = {QStringLiteral("u1")};
            project.memberRoles = {{QStringLiteral("u1"), QStringLiteral("owner")}};
            // The project starts out as a cloud one; the icon test replaces this path for its
            // local cases.
            project.localDiskPath = QStringLiteral("cloud://") + project.uid;
            // The document appears only once the delay is over. A cancel before the clock moves is
            // therefore followed by a write that the view has to undo.
            co_await CRUDFirestore::instance().setDocument(QStringLiteral("Projects"), project.toMap(), project.uid);
            co_return project;
        };
        deps.openEditor = [this](QWidget *, const ProjectModel &project) { opened.append(project.uid); };
        deps.popView = [this](QWidget *) { ++pops; };
    }
    ~CreateProjectViewTest() override
    {
        // These are static installs that would outlive the fixture, so they are taken down here
        // before the next test sets up its own.
        EmbeddedFunctions::clear();
        AuthClient::install(nullptr);
        appContainer().resetForTest();
    }

    // Shown in an active window, for the keyboard; none when it never became active.
    static QWindow *showActive(QWidget &view)
    {
        view.resize(900, 700);
        // A top-level widget has no window handle until its native window exists, which show()
        // brings about, so windowHandle() is asked for last.
        view.show();
        view.activateWindow();
        return QTest::qWaitForWindowActive(&view) ? view.windowHandle() : nullptr;
    }

    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    CreateProjectView::Deps deps;
    // Fake milliseconds that createProject waits. Nothing is written until a test has advanced the
    // clock this far, hence the steps of 1000 below.
    qint64 writeDelayMs = 1000;
    int creates = 0;
    int pops = 0;
    QStringList opened;
};

// Continue needs a name, plus a bundle id that is either valid or empty.
TEST_F(CreateProjectViewTest, BundleIdsAndNamesDecideContinue)
{
    CreateProjectView view(deps);
    view.resize(900, 700);
    view.show();
    EXPECT_FALSE(view.continueButton()->isEnabled());
    // The field rewrites what is typed: capitals become lower case and the space becomes an
    // underscore, so the name fits a Dart package.
    QTest::keyClicks(view.nameField(), QStringLiteral("My Shop"));
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("my_shop"));
    EXPECT_TRUE(view.continueButton()->isEnabled());
    struct Case {
        const char *bundle;
        bool enabled;
    };
    // An id without a dot is refused, and so is a part that starts with a digit. A one-letter part
    // and capitals pass, and an empty field counts as no id given rather than as an error.
    const Case cases[] = {{"myapp", false}, {"com.1app", false}, {"com.x", true}, {"Com.Example", true}, {"", true}};
    for (const Case &c : cases) {
        view.bundleIdField()->setText(QLatin1String(c.bundle));
        EXPECT_EQ(view.continueButton()->isEnabled(), c.enabled) << c.bundle;
        EXPECT_EQ(view._bundleIdError().has_value(), !c.enabled) << c.bundle;
    }
    // The advanced section opens by itself for an invalid id and stays open.
    view.bundleIdField()->setText(QStringLiteral("myapp"));
    EXPECT_TRUE(view.advancedShown());
    // While the id is invalid a click cannot fold the section away, as that would hide the field
    // with the error. The toggle's text keeps matching the open state.
    QTest::mouseClick(view.advancedToggle(), Qt::LeftButton);
    EXPECT_TRUE(view.advancedShown());
    EXPECT_EQ(view.advancedToggle()->text(), QStringLiteral("Hide advanced options"));
    // The dot at the end leaves an empty last part, which the helper refuses when asked directly.
    EXPECT_FALSE(DartPackageNameHelper::isValidAppBundleId(QStringLiteral("com.")));
}

// The limit itself belongs to the wide layout: 639 stacks the panels, 640 puts them side by side.
TEST_F(CreateProjectViewTest, PanelsStackBelow640Pixels)
{
    CreateProjectView view(deps);
    view.resize(639, 700);
    view.show();
    EXPECT_FALSE(view.panelsSideBySide());
    view.resize(640, 700);
    EXPECT_TRUE(view.panelsSideBySide());
}

TEST_F(CreateProjectViewTest, TwoQuickPressesRunOneFlowThatOpensTheProject)
{
    CreateProjectView view(deps);
    view.resize(900, 700);
    view.show();
    QTest::keyClicks(view.nameField(), QStringLiteral("shop"));
    view.bundleIdField()->setText(QString());
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    // A third start that bypasses the button. Disabling the button would stop the second click but
    // not this call, so the flow itself has to refuse to run twice for creates to stay at 1.
    test::runTask(view._startCreateFlow());
    EXPECT_EQ(view.step(), CreateProjectView::Step::provisioning);
    clock.advance(1000);
    ASSERT_TRUE(test::pumpUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("new-1")});
    EXPECT_EQ(view.phase(), CreateProjectView::Phase::opening);
    EXPECT_TRUE(store.read(QStringLiteral("Projects/new-1")).has_value());
}

TEST_F(CreateProjectViewTest, EnterInTheNameCreatesAndTheToolbarsBackButtonLeaves)
{
    CreateProjectView view(deps);
    // The key helpers are given the window and no widget, so focus decides who receives a press;
    // that is why setFocus comes before each change of target.
    QWindow *keys = showActive(view);
    ASSERT_NE(keys, nullptr);
    OrvaneToolbarBackButton *back = view.backBar()->backButton();
    ASSERT_TRUE(back->isVisibleTo(&view));
    EXPECT_EQ(back->text(), QStringLiteral("Projects"));
    back->setFocus();
    test::pressOnKeyboard(keys, Qt::Key_Space);
    EXPECT_EQ(pops, 1);
    // Escape from a field goes back too.
    view.nameField()->setFocus();
    test::pressOnKeyboard(keys, Qt::Key_Escape);
    EXPECT_EQ(pops, 2);

    view.nameField()->setFocus();
    // The name is still empty here, so Enter must leave the form where it is. Focus stays in the
    // field for the typing that follows.
    test::pressOnKeyboard(keys, Qt::Key_Return);
    EXPECT_EQ(view.step(), CreateProjectView::Step::basics) << "no name, nothing to create";
    test::typeOnKeyboard(keys, QStringLiteral("Shop"));
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("shop"));
    test::pressOnKeyboard(keys, Qt::Key_Return);
    // The clock has not moved since the press, so the flow is held at the write and the view stays
    // in this step during the checks below.
    ASSERT_TRUE(test::pumpUntil([&] { return view.step() == CreateProjectView::Step::provisioning; }));
    // Setting up keeps the window bar but offers no way back past the flow's own cancel.
    EXPECT_TRUE(view.backBar()->isVisibleTo(&view));
    EXPECT_FALSE(back->isVisibleTo(&view));
    // The same key raised pops from 1 to 2 on the form; during setup the count has to stay at 2.
    test::pressOnKeyboard(keys, Qt::Key_Escape);
    EXPECT_EQ(pops, 2);
    clock.advance(1000);
    ASSERT_TRUE(test::pumpUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(creates, 1);
}

// The description takes Enter as a new line, but Tab and Shift+Tab move on
// as in every other field of the form.
TEST_F(CreateProjectViewTest, TabLeavesTheDescriptionAndEnterStaysInIt)
{
    CreateProjectView view(deps);
    QWindow *keys = showActive(view);
    ASSERT_NE(keys, nullptr);
    view.descriptionField()->setFocus();
    test::typeOnKeyboard(keys, QStringLiteral("A shop"));
    test::pressOnKeyboard(keys, Qt::Key_Return);
    test::typeOnKeyboard(keys, QStringLiteral("for shoes"));
    EXPECT_EQ(view.descriptionField()->toPlainText(), QStringLiteral("A shop\nfor shoes"));

    // QPlainTextEdit by default takes Tab as a character, so the unchanged text matters here as
    // much as the lost focus.
    test::pressOnKeyboard(keys, Qt::Key_Tab);
    EXPECT_FALSE(view.descriptionField()->hasFocus());
    EXPECT_EQ(view.descriptionField()->toPlainText(), QStringLiteral("A shop\nfor shoes"));
    view.descriptionField()->setFocus();
    // Qt reports Shift+Tab as its own key, Key_Backtab, with the shift modifier set.
    test::pressOnKeyboard(keys, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(view.descriptionField()->hasFocus());
    EXPECT_EQ(view.descriptionField()->toPlainText(), QStringLiteral("A shop\nfor shoes"));
}

// The cancel comes while createProject is waiting. That call is not broken off: it still writes
// its document afterwards, and the view then has to have it deleted.
TEST_F(CreateProjectViewTest, ACancelDuringTheWriteLeavesNoProject)
{
    CreateProjectView view(deps);
    view.resize(900, 700);
    view.show();
    QTest::keyClicks(view.nameField(), QStringLiteral("shop"));
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    ASSERT_EQ(view.step(), CreateProjectView::Step::provisioning);
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    // The form returns, with its name kept, before the clock moves; the user does not wait for the
    // pending write.
    ASSERT_TRUE(test::pumpUntil([&] { return view.step() == CreateProjectView::Step::basics; }));
    EXPECT_EQ(view.nameField()->text(), QStringLiteral("shop"));
    clock.advance(1000);
    // The condition also drives time: each check jumps to the next due delay, if there is one, so
    // the waits inside the deletion run out as well. A negative nextDueIn means that nothing is
    // waiting.
    ASSERT_TRUE(test::pumpUntil([&] {
        if (clock.nextDueIn() >= 0)
            clock.advance(clock.nextDueIn());
        return creates == 1 && !ProjectDeletionHelper::isRemoteDeleteInFlight(QStringLiteral("new-1")) &&
               !store.read(QStringLiteral("Projects/new-1")).has_value();
    }));
    EXPECT_TRUE(opened.isEmpty());
}

// The picked file as the new project's icon: any image lands as a real PNG
// where the app-icon lookup finds it first; a cloud workspace gets it after
// its seed; a file that is no image is left out and the project still opens.
TEST_F(CreateProjectViewTest, APickedIconLandsInTheNewProjectAsItsAppIcon)
{
    QTemporaryDir files;
    // Sides of different length let the size check at the end notice an icon that was scaled,
    // cropped or turned.
    QImage picture(40, 24, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 60));
    const QString jpeg = files.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));
    // A PNG under a name that says otherwise is still read by its content.
    const QString misnamed = files.filePath(QStringLiteral("logo.gif"));
    ASSERT_TRUE(picture.save(misnamed, "PNG"));
    const QString notAnImage = files.filePath(QStringLiteral("notes.png"));
    {
        // The inner block closes the file, so its text is on disk before the picker hands the path
        // on.
        QFile text(notAnImage);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not an image");
    }
    struct Case {
        const char *name;
        QString picked;
        bool cloud;
        bool placed;
    };
    const Case cases[] = {{"jpeg, local root", jpeg, false, true},
                          {"misnamed png, cloud root", misnamed, true, true},
                          {"not an image, local root", notAnImage, false, false}};
    // setDialogs returns the dialogs it replaces; they are kept to be put back after the last
    // case.
    const auto previousDialogs = NativeFilePickerHelper::setDialogs({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture logs;
        test::FakeCloudFileRoutes routes;
        CloudWorkspaceFileCache::clear();
        QTemporaryDir projectDir;
        const QString localRoot = projectDir.path();
        NativeFilePickerHelper::Dialogs dialogs;
        // Stands in for the image dialog and answers at once with the path of this case.
        dialogs.image = [picked = c.picked](QString) -> QCoro::Task<std::optional<QString>> { co_return picked; };
        NativeFilePickerHelper::setDialogs(dialogs);
        CreateProjectView::Deps caseDeps = deps;
        // Wraps the fixture's createProject, so the delay, the count and the store write stay the
        // same. Local cases then get the temp folder as their root, while the cloud case keeps its
        // cloud path.
        caseDeps.createProject = [this, cloud = c.cloud, localRoot](QString description, QString name,
                                                                   QString typeId) -> QCoro::Task<std::optional<ProjectModel>> {
            std::optional<ProjectModel> project = co_await deps.createProject(description, name, typeId);
            if (project && !cloud)
                project->localDiskPath = localRoot;
            co_return project;
        };
        QStringList seeded;
        bool iconBeforeSeed = false;
        // Notes whether any file had reached the workspace by the time of seeding. Once true the
        // flag stays true, so a later call cannot hide an early write.
        caseDeps.seedCloudWorkspace = [&](ProjectModel project) -> QCoro::Task<void> {
            seeded.append(project.uid);
            iconBeforeSeed = iconBeforeSeed || !routes.writes.isEmpty();
            co_return;
        };
        // Cleared for each case, unlike creates, which runs on. The uids are therefore new-1,
        // new-2 and new-3 in the order of the table.
        opened.clear();
        CreateProjectView view(caseDeps);
        view.resize(900, 700);
        view.show();
        QTest::mouseClick(view.iconPicker()->pickButton(), Qt::LeftButton);
        // The picked path arrives through a coroutine, so events are pumped until the picker has
        // it; pressing Continue earlier could start the flow without an icon.
        ASSERT_TRUE(test::pumpUntil([&] { return view.iconPicker()->iconPath() == c.picked; }));
        QTest::keyClicks(view.nameField(), QStringLiteral("shop"));
        QTest::mouseClick(view.continueButton(), Qt::LeftButton);
        clock.advance(1000);
        ASSERT_TRUE(test::pumpUntil([&] { return !opened.isEmpty(); }));
        const QString uid = QStringLiteral("new-%1").arg(creates);
        EXPECT_EQ(opened, QStringList{uid});

        // Takes the icon's bytes from the cloud routes or from the disk, so that the checks after
        // the branches serve both. It stays empty when no icon was placed.
        std::optional<QByteArray> stored;
        if (c.cloud) {
            // For a cloud project the icon goes through the file routes and the local folder stays
            // untouched.
            EXPECT_FALSE(QFileInfo::exists(localRoot + QStringLiteral("/assets")));
            EXPECT_EQ(seeded, QStringList{uid});
            EXPECT_FALSE(iconBeforeSeed);
            if (routes.bytes.contains(CreateProjectView::pickedIconPath))
                stored = routes.bytes.value(CreateProjectView::pickedIconPath);
            // Where the dashboard's card looks for a cloud project's icon.
            const std::optional<QString> shown =
                test::runTask(ProjectExportHelper::resolveAppIconPathForProject(uid, QStringLiteral("flutter_app")));
            ASSERT_TRUE(shown.has_value());
            QFile kept(*shown);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), routes.bytes.value(CreateProjectView::pickedIconPath));
        } else {
            // A project with a local root is neither seeded nor written to through the cloud
            // routes.
            EXPECT_TRUE(seeded.isEmpty());
            EXPECT_TRUE(routes.writes.isEmpty());
            const QString onDisk = localRoot + QLatin1Char('/') + CreateProjectView::pickedIconPath;
            QFile file(onDisk);
            if (file.open(QIODevice::ReadOnly))
                stored = file.readAll();
            const std::optional<QString> found =
                ProjectExportHelper::resolveAppIconPathInRoot(localRoot, QStringLiteral("flutter_app"));
            // The lookup has to find exactly the file written, or nothing at all when the picked
            // file was no image.
            EXPECT_EQ(found, c.placed ? std::optional<QString>(onDisk) : std::nullopt);
        }
        // An assertion rather than an expectation, because the bytes are dereferenced below.
        ASSERT_EQ(stored.has_value(), c.placed);
        EXPECT_EQ(logs.contains(QStringLiteral("CreateProjectView: the picked icon is not a readable image — ")),
                  !c.placed);
        if (!c.placed)
            continue;
        // The PNG signature. The picked photo was a JPEG, so finding it there shows that the
        // picture was encoded anew and not copied.
        EXPECT_TRUE(stored->startsWith("\x89PNG\r\n\x1a\n"));
        const QImage back = QImage::fromData(*stored, "PNG");
        EXPECT_EQ(back.size(), picture.size());
    }
    CloudWorkspaceFileCache::clear();
    NativeFilePickerHelper::setDialogs(previousDialogs);
}

// Here the cancel comes later than in the test above: the project is already written, and the icon
// waits for the seeding to end.
TEST_F(CreateProjectViewTest, ACancelWhileTheIconWaitsForTheWorkspacePutsNothingInIt)
{
    QTemporaryDir files;
    const QString png = files.filePath(QStringLiteral("icon.png"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(png, "PNG"));
    test::FakeCloudFileRoutes routes;
    NativeFilePickerHelper::Dialogs dialogs;
    dialogs.image = [png](QString) -> QCoro::Task<std::optional<QString>> { co_return png; };
    const auto previousDialogs = NativeFilePickerHelper::setDialogs(dialogs);
    int seeds = 0;
    deps.seedCloudWorkspace = [&seeds](ProjectModel) -> QCoro::Task<void> {
        ++seeds;
        // Outlasts the write delay of 1000, so the test can stop at a point where the project
        // exists but its workspace is not ready.
        co_await Clock::delay(5000);
    };
    CreateProjectView view(deps);
    view.resize(900, 700);
    view.show();
    QTest::mouseClick(view.iconPicker()->pickButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return view.iconPicker()->iconPath().has_value(); }));
    QTest::keyClicks(view.nameField(), QStringLiteral("shop"));
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    clock.advance(1000);
    // One started seeding marks that point; the cancel is pressed only then.
    ASSERT_TRUE(test::pumpUntil([&] { return seeds == 1; }));
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    // Jumping from one due delay to the next also ends the seeding wait, after the cancel. That is
    // the moment when a flow unaware of the cancel would write the icon.
    ASSERT_TRUE(test::pumpUntil([&] {
        if (clock.nextDueIn() >= 0)
            clock.advance(clock.nextDueIn());
        return view.step() == CreateProjectView::Step::basics &&
               !ProjectDeletionHelper::isRemoteDeleteInFlight(QStringLiteral("new-1")) &&
               !store.read(QStringLiteral("Projects/new-1")).has_value();
    }));
    clock.advance(5000);
    // The condition is never met, so this pumps events for its full time and gives a late write
    // the chance to show up before its absence is checked.
    test::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(routes.writes.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    NativeFilePickerHelper::setDialogs(previousDialogs);
}

} // namespace
} // namespace orvane
