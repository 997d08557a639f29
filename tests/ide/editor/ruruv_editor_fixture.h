#pragma once

#include "app/core/after_frame.h"
#include "app/ide/editor/orvane_ruruv_editor_widget.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/session/ide_editor_undo_stack_helper.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/editor/editor_host_fixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {

// The bound code editor in a shown window over a local project, on the
// fake clock; frames run when the test pumps them.
class RuruvEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IdeEditorViewportHelper::instance().discardAll();
        IdeEditorUndoStackHelper::instance().discardAll();
        QFuture<bool> ready = ScrivetBootstrapHelper::ensureInitialized();
        ASSERT_TRUE(pumpUntil([&] { return ready.isFinished(); }, 10000));
        ASSERT_TRUE(ScrivetBootstrapHelper::isInitialized());
    }
    void TearDown() override
    {
        editor.reset();
        AfterFrame::pump();
        // What the editor stored of its place stays with this test.
        IdeEditorViewportHelper::instance().discardAll();
        IdeEditorUndoStackHelper::instance().discardAll();
    }

    void make()
    {
        editor = std::make_unique<OrvaneRuruvEditorWidget>(project.session, &findInFile);
        editor->setChangeCallback([this](const QString &text, const QString &path) {
            changes.append({text, path});
        });
        editor->resize(900, 600);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        (void)QTest::qWaitForWindowExposed(editor.get());
    }
    void bind(const QString &path, const QString &text, bool readOnly = false)
    {
        if (!editor)
            make();
        editor->bind(path, text, CodeEditorThemeId::orvane, readOnly);
    }
    // One frame: what was queued after the frame runs, then the events.
    void frame()
    {
        AfterFrame::pump();
        processEvents(1);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    ScrivetController &doc() const { return *editor->controller(); }
    // Keys typed at the start of the text, as the user would.
    void typeAtTheStart(const QString &keys)
    {
        editor->editor()->codeField()->setFocus(Qt::OtherFocusReason);
        doc().setSelectionSilently(EditorSelection::collapsed(0));
        QTest::keyClicks(editor->editor()->codeField(), keys);
        frames(2);
    }
    static QString lines(int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QStringLiteral("line %1 of the file").arg(i + 1);
        return out.join(QLatin1Char('\n'));
    }

    FakeClock clock;
    EditorHostProject project;
    ControllerFindInFile findInFile;
    std::unique_ptr<OrvaneRuruvEditorWidget> editor;
    struct Change {
        QString text;
        QString path;
    };
    QList<Change> changes;
};

} // namespace orvane::test
