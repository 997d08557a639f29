/*
 * Drives the bound editor through file switches, wheel turns and line reveals, and checks which
 * scroll offset and selection it ends up with. The tests bind a path, pump frames so that layout
 * and queued work can run, act, and then read the editor, the session or the storage. Part of the
 * state sits in singletons that the fixture empties around each test, part in the project's
 * session, which keeps a pending reveal until it is consumed.
 */
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "app/ide/session/ide_open_editor_files_restore_helper.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/controller_project.h"
#include "tests/ide/editor/ruruv_editor_fixture.h"

#include <QTemporaryDir>
#include <QWheelEvent>

using namespace orvane;
using namespace orvane::test;

namespace {

TEST_F(RuruvEditorTest, GoingBackToAFileRestoresItsScrollAndSelection)
{
    const QString a = QStringLiteral("lib/a.dart");
    const QString b = QStringLiteral("lib/b.dart");
    bind(a, lines(400));
    frames(4);
    ASSERT_TRUE(editor->verticalScroll().hasClients());
    // The file must scroll well past 1500, or the jump below could be cut short and the later
    // comparison would fail for the wrong reason.
    ASSERT_GT(editor->verticalScroll().ruruvMaxScrollExtent(), 2000.0);
    // The selection first: setting it reveals the caret.
    doc().setSelectionSilently(EditorSelection(120, 135));
    frames(2);
    editor->verticalScroll().jumpTo(1500);
    frames(2);

    // The same widget takes the other file, so the place in the first one has to be stored during
    // this call or before it.
    bind(b, lines(10));
    frames(4);
    EXPECT_EQ(doc().text(), lines(10));
    // A file not opened before starts at the top and does not inherit the 1500 of the one just
    // left.
    EXPECT_LE(editor->verticalScroll().ruruvPixels(), 2.0);

    bind(a, lines(400));
    frames(30);
    EXPECT_EQ(doc().text(), lines(400));
    EXPECT_NEAR(editor->verticalScroll().ruruvPixels(), 1500.0, 2.0);
    EXPECT_EQ(doc().selection().baseOffset, 120);
    EXPECT_EQ(doc().selection().extentOffset, 135);
    // Binding and restoring are not edits, so the change callback stays silent.
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(RuruvEditorTest, AWheelDuringARestoreLeavesTheUsersPosition)
{
    const QString a = QStringLiteral("lib/a.dart");
    bind(a, lines(400));
    frames(4);
    editor->verticalScroll().jumpTo(3000);
    frames(1);
    bind(QStringLiteral("lib/b.dart"), lines(400));
    frames(4);
    bind(a, lines(400));
    frame();
    // The user turns the wheel while the restore may still be settling.
    QWheelEvent wheel(QPointF(200, 200), QPointF(200, 200), QPoint(0, 0), QPoint(0, 360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor->editor()->codeField(), &wheel);
    frame();
    // Where the wheel left the view is the reference for the last check. It must differ from 3000,
    // the offset being restored, or a restore that overrode the wheel would pass unnoticed.
    const double moved = editor->verticalScroll().ruruvPixels();
    EXPECT_GT(std::abs(moved - 3000.0), 2.0);
    frames(30);
    EXPECT_NEAR(editor->verticalScroll().ruruvPixels(), moved, 0.5);
}

TEST_F(RuruvEditorTest, AWheelAtRestWritesTheOpenTabsAtOnce)
{
    // The storage is a singleton that outlives this test, so the directory is static too and is
    // not deleted when the test returns.
    static QTemporaryDir storageDir;
    GetStorageHelper &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        runTask(storage.initAt(storageDir.path()));
    const QString projectId = QStringLiteral("p-wheel");
    ProjectModel open;
    open.uid = projectId;
    ControllerProject dashboard;
    dashboard.setProject(open);
    IdeOpenEditorFilesPersistence persistence{project.session, dashboard};
    project.session.setTabPersistence(&persistence);
    const QString a = QStringLiteral("lib/a.dart");
    project.select({a}, a);
    bind(a, lines(400));
    frames(4);
    // Whatever the opening scheduled is written and out of the way.
    clock.advance(IdeOpenEditorFilesPersistence::persistDelayMs);
    // Reads the offset back from the storage, not from the editor, so only a finished write
    // counts. With nothing stored it gives -1, which cannot match a position above 0.
    const auto storedOffset = [&] {
        const QVariant raw = storage.getByKey(IdeOpenEditorFilesRestoreHelper::storageKey(projectId));
        const std::optional<IdeEditorViewport> viewport =
            IdeOpenEditorFilesRestoreHelper::decode(raw).viewportFor(a);
        return viewport ? viewport->verticalOffset : -1.0;
    };

    // A negative angle turns the view down; the file opens at the top, where an upward turn would
    // move nothing. The fake clock is not advanced after this, so a write that waited for
    // persistDelayMs would still be absent at the check.
    QWheelEvent wheel(QPointF(200, 200), QPointF(200, 200), QPoint(0, 0), QPoint(0, -360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor->editor()->codeField(), &wheel);
    const double moved = editor->verticalScroll().ruruvPixels();
    ASSERT_GT(moved, 0.0);
    EXPECT_NEAR(storedOffset(), moved, 0.5) << "written without waiting for the session's timer";
    // The session belongs to the fixture and outlives the local persistence, so its pointer is
    // cleared here.
    project.session.setTabPersistence(nullptr);
}

TEST_F(RuruvEditorTest, OpeningAtALineSelectsThatLineOnce)
{
    const QString path = QStringLiteral("lib/a.dart");
    project.write(path, lines(300).toUtf8());
    bind(path, lines(300));
    frames(4);
    project.session.openFileAtLine(path, 200, 1);
    frames(2);
    EXPECT_FALSE(project.session.pendingReveal()) << "consumed";
    const qint64 start = doc().getLineStartOffset(199);
    EXPECT_EQ(doc().selection().start(), start);
    EXPECT_EQ(doc().selection().end(), start + doc().getLineText(199).size());
    EXPECT_EQ(doc().getLineText(199), QStringLiteral("line 200 of the file"));

    // Consumed once: moving on does not reveal it again.
    doc().setSelectionSilently(EditorSelection::collapsed(0));
    // The rebuild gives a reveal that was still held the chance to run again, which would move the
    // caret away from 0.
    editor->rebuild();
    frames(10);
    EXPECT_EQ(doc().selection().start(), 0);
}

TEST_F(RuruvEditorTest, ARevealPastTheEndIsTriedForNinetyFramesThenLeft)
{
    struct Case {
        int framesBeforeTheLineExists;
        bool revealed;
    };
    // The cases lie ten frames either side of the limit of ninety, so an extra frame at the start
    // or the end does not decide the outcome.
    for (const Case c : {Case{80, true}, Case{100, false}}) {
        // Each pass starts with a new editor, which bind makes when there is none; the session is
        // shared by both passes.
        editor.reset();
        const QString path = QStringLiteral("lib/a.dart");
        project.write(path, lines(10).toUtf8());
        bind(path, lines(10));
        frames(4);
        project.session.openFileAtLine(path, 50, 1);
        // Pumps alone: the event loop would add frames of its own.
        for (int i = 0; i < c.framesBeforeTheLineExists; ++i)
            AfterFrame::pump();
        ASSERT_TRUE(project.session.pendingReveal()) << "never consumed while the line is missing";
        // The agent writes the file long enough.
        bind(path, lines(60));
        frames(2);
        EXPECT_EQ(!project.session.pendingReveal().has_value(), c.revealed) << c.framesBeforeTheLineExists;
        EXPECT_EQ(doc().selection().start() == doc().getLineStartOffset(49), c.revealed)
            << c.framesBeforeTheLineExists;
        // In the case that was given up nothing has consumed the reveal, and it would stay in the
        // shared session.
        project.session.consumePendingReveal();
    }
}

} // namespace

namespace {

TEST_F(RuruvEditorTest, AnEditorThatGoesLeavesTheNewerEditorsCaptureInPlace)
{
    bind(QStringLiteral("lib/a.dart"), lines(400));
    frames(4);
    OrvaneRuruvEditorWidget second(project.session, nullptr);
    second.resize(900, 600);
    second.show();
    second.bind(QStringLiteral("lib/b.dart"), lines(400), CodeEditorThemeId::orvane, false);
    frames(4);
    second.controller()->setSelectionSilently(EditorSelection(7, 9));
    frames(2);
    second.verticalScroll().jumpTo(800);
    frames(2);
    // The older editor goes while the newer one is mounted; its teardown must not remove the
    // capture that the newer one registered.
    editor.reset();
    // Drops whatever scrolling and selecting have stored so far, so the viewport found below can
    // only come from captureMounted.
    IdeEditorViewportHelper::instance().discardPath(QStringLiteral("lib/b.dart"));
    // The store writes the open tabs: the mounted editor tells it where it is.
    IdeEditorViewportHelper::instance().captureMounted();
    const std::optional<IdeEditorViewport> saved =
        IdeEditorViewportHelper::instance().viewportForPath(QStringLiteral("lib/b.dart"));
    ASSERT_TRUE(saved);
    EXPECT_NEAR(saved->verticalOffset, 800.0, 0.5);
    EXPECT_EQ(saved->selectionBase, 7);
    EXPECT_EQ(saved->selectionExtent, 9);
}

} // namespace
