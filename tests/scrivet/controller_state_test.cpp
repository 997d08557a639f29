/*
 * Covers the state a controller keeps besides plain editing: selection, dirty flags, file binding,
 * scrolling, listeners and disposal. Tests usually set a known document, clear the flags, perform
 * one action and read the public fields that a view would read. File tests write real files to a
 * temporary directory and expect failures as ScrivetError, with the document left as it was.
 */
#include "scrivet/core/scrivet_error.h"
#include "tests/scrivet/controller_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace orvane;

namespace {

class ControllerStateTest : public test::ControllerHarness {};

// A failed ASSERT leaves only this helper, not the calling test. The file is flushed and closed
// when f goes out of scope, so callers can read it right after the return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST_F(ControllerStateTest, SelectionSettersNotifyOnceAndClampOnlyWhenSilent)
{
    setDocument(QStringLiteral("hello"), 0);
    controller->setSelection(EditorSelection(1, 3));
    // Repeating the same selection must not notify, hence a count of 1 after two calls.
    controller->setSelection(EditorSelection(1, 3));
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(controller->selectionOnlyChanged);
    // The pointer setter stores what it is given ...
    controller->setSelection(EditorSelection(2, 40));
    EXPECT_EQ(controller->selection(), EditorSelection(2, 40));
    // ... the silent one clamps to the document.
    controller->setSelectionSilently(EditorSelection(-3, 99));
    EXPECT_EQ(controller->selection(), EditorSelection(0, 5));
    controller->setSelectionImmediately(EditorSelection(1, 1));
    EXPECT_TRUE(controller->skipNextCaretReveal);
}

TEST_F(ControllerStateTest, WholeTextReportsLineStructureOnlyAfterABindingChange)
{
    controller->setText(QStringLiteral("a\nb"));
    // The dirty range spans the whole new text, 3 characters with the line break, and the caret
    // lands at its end.
    EXPECT_EQ(controller->dirtyRange, EditorRange(0, 3));
    EXPECT_FALSE(controller->lineStructureChanged);
    EXPECT_FALSE(controller->dirtyLine.has_value());
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(3));

    // Cleared so that the flags checked below can only stem from the binding and the second
    // setText().
    controller->clearDirtyRegion();
    controller->bindOpenedFile(QStringLiteral("/tmp/some-file.txt"));
    controller->setText(QStringLiteral("x"));
    EXPECT_TRUE(controller->lineStructureChanged);
    EXPECT_EQ(controller->dirtyLine, 0);
}

TEST_F(ControllerStateTest, WholeTextDropsAPendingBuffer)
{
    setDocument(QStringLiteral("abc"), 3);
    type(QStringLiteral("d"));
    controller->setText(QStringLiteral("new"));
    // Gives a buffered "d" the time to be flushed. If setText() had not dropped it, it would now
    // end up in the new text.
    clock.advance(200);
    EXPECT_EQ(controller->text(), QStringLiteral("new"));
}

TEST_F(ControllerStateTest, BindingKeepsFoldsForTheSameFileSpelledDifferently)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    writeFile(file, "x\n");
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(file, link));
    controller->bindOpenedFile(file);
    // The fold serves as a witness: it survives as long as the controller considers the file the
    // same, and goes when the binding really changes.
    controller->setFoldings({{0, FoldRange::make(0, 1, true)}});
    // Lowered by hand, so that only the following calls can raise it.
    controller->fileBindingChanged = false;

    controller->bindOpenedFile(link);
    const QString relative = QDir::current().relativeFilePath(file);
    controller->bindOpenedFile(relative);
    // Neither the link nor the relative path counted as another file, so paths are compared by the
    // file they lead to and not as strings.
    EXPECT_EQ(controller->foldings().size(), 1u);
    EXPECT_FALSE(controller->fileBindingChanged);
    EXPECT_TRUE(controller->isBoundToFile(link));

    // This file is never created; binding needs no existing file to count as a change.
    controller->bindOpenedFile(dir.filePath(QStringLiteral("other.txt")));
    EXPECT_TRUE(controller->foldings().empty());
    EXPECT_TRUE(controller->fileBindingChanged);
    EXPECT_FALSE(controller->isBoundToFile(QString()));
}

TEST_F(ControllerStateTest, EmptyPathIsNeverBound)
{
    // With no file bound, an empty path could look equal to the empty state; it must still answer
    // false.
    EXPECT_FALSE(controller->isBoundToFile(QString()));
    EXPECT_FALSE(controller->isBoundToFile(QStringLiteral("/x")));
}

TEST_F(ControllerStateTest, OpenedFileErrorsReachTheCallerAndLeaveTheDocument)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.txt"));
    writeFile(good, "caf\xC3\xA9\n\xF0\x9F\x98\x80\n");
    controller->setOpenedFile(good);
    EXPECT_EQ(controller->text(), QStringLiteral("caf\u00E9\n\U0001F600\n"));
    // Two line breaks make three lines, the last one empty.
    EXPECT_EQ(controller->lineCount(), 3);

    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    // The two bytes after the line break are not valid UTF-8. Loading has to fail with a Format
    // error instead of putting replacement characters into the document.
    writeFile(bad, "ok\n\xC0\xAF");
    const QString unreadable = dir.filePath(QStringLiteral("locked.txt"));
    writeFile(unreadable, "secret");
    // An empty permission set takes away read access, so opening fails although the file exists.
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    struct Case {
        QString path;
        ScrivetError::Kind kind;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.txt")), ScrivetError::Kind::FileSystem},
        {bad, ScrivetError::Kind::Format},
        {unreadable, ScrivetError::Kind::FileSystem},
    };
    for (const Case &c : cases) {
        // A privileged user can read the locked file; that row then has nothing to show.
        if (c.path == unreadable && QFile(unreadable).open(QIODevice::ReadOnly))
            continue;
        const qint64 version = controller->documentVersion();
        try {
            controller->setOpenedFile(c.path);
            // Reached only if nothing was thrown, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << c.path.toStdString();
        } catch (const ScrivetError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.path.toStdString();
        }
        // The path is taken over even though loading failed, while version and text still belong
        // to the good file.
        EXPECT_EQ(controller->openedFile(), c.path);
        EXPECT_EQ(controller->documentVersion(), version);
        EXPECT_EQ(controller->text(), QStringLiteral("caf\u00E9\n\U0001F600\n"));
    }
}

TEST_F(ControllerStateTest, ScrollToLineNeedsAViewAndALineInRange)
{
    setDocument(QStringLiteral("a\nb"), 0);
    // EXPECT_THROW checks only the type. The inner try reads the message and must rethrow, or the
    // outer check would see no exception.
    EXPECT_THROW(
        {
            try {
                controller->scrollToLine(0);
            } catch (const ScrivetError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Editor is not initialized"));
                throw;
            }
        },
        ScrivetError);
    std::vector<qint64> scrolled;
    controller->setScrollToLineHandler([&](qint64 line) { scrolled.push_back(line); });
    try {
        // Lines count from 0, so a document of two lines ends at 1 and 2 is the first refused
        // value.
        controller->scrollToLine(2);
        ADD_FAILURE();
    } catch (const ScrivetError &e) {
        EXPECT_EQ(e.kind(), ScrivetError::Kind::Range);
        EXPECT_TRUE(e.message().contains(QStringLiteral("line")));
    }
    controller->scrollToLine(1, false);
    EXPECT_EQ(scrolled, std::vector<qint64>{1});
    EXPECT_TRUE(controller->scrollToLineWithoutFlash);
}

TEST_F(ControllerStateTest, ListenersChangedDuringANotificationAreRefused)
{
    int later = 0;
    controller->addListener([&] { controller->addListener([] {}); });
    controller->addListener([&] { ++later; });
    // The first listener tries to add another while the round is running. The error leaves
    // notifyListeners() at once, so the listener after it is not called.
    EXPECT_THROW(controller->notifyListeners(), ScrivetError);
    EXPECT_EQ(later, 0);
}

TEST_F(ControllerStateTest, DisposedControllerIsDeaf)
{
    setDocument(QStringLiteral("abc"), 3);
    // Puts a step into the history, so that the failing undo below is due to the disposal and not
    // to an empty history.
    controller->replaceRange(3, 3, QStringLiteral("d"));
    controller->dispose();
    notifications = 0;
    controller->notifyListeners();
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("abcd"));
}

TEST_F(ControllerStateTest, StrayPositionsClampInsteadOfCrashing)
{
    // A pointer selection beyond the end, then every kind of command.
    const std::vector<std::function<void()>> commands = {
        [&] { type(QStringLiteral("x")); },
        [&] { controller->backspace(); },
        [&] { controller->deleteForward(); },
        [&] { controller->pressUpArrowKey(); },
        [&] { controller->pressDownArrowKey(true); },
        [&] { controller->pressEndKey(); },
        [&] { controller->indent(); },
        [&] { controller->unindent(); },
        [&] { controller->insertAtCurrentCursor(QStringLiteral("y"), true); },
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        setDocument(QStringLiteral("hello\nworld"), 0);
        // setSelection() stores the 400 as it is, although the document has 11 characters, so each
        // command must do its own clamping.
        controller->setSelection(EditorSelection(2, 400));
        commands[i]();
        const EditorSelection sel = controller->selection();
        // The index in the message names the command that failed. Besides the bounds, the
        // controller's length is checked against the characters counted in its text, which would
        // differ if an edit at a stray position updated only one of them.
        EXPECT_LE(sel.end(), controller->length()) << i;
        EXPECT_GE(sel.start(), 0) << i;
        EXPECT_EQ(ScalarText::length(controller->text()), controller->length()) << i;
    }
    // Platform positions far outside the window clamp to the document.
    setDocument(QStringLiteral("abc"), 1);
    TextEditingDelta d;
    d.kind = TextEditingDelta::Kind::Deletion;
    d.oldText = QStringLiteral("abc");
    d.range = EditorRange(-7, 9000);
    d.selection = EditorSelection(-3, 9000);
    controller->updateEditingValueWithDeltas({d});
    EXPECT_EQ(controller->selection().end(), controller->length());
}
