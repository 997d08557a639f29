/*
 * Drives the editor controller with a caret plus secondary cursors and checks the text, cursor
 * positions, undo history, notifications and text-input messages that follow. Tests load a
 * document, place the cursors, run a command and compare the controller's state with literal
 * values; one test computes the expected values with a small model instead. Offsets and columns
 * count Unicode scalars, so an astral character is one position, while the text-input side counts
 * UTF-16 units. The caret is part of the controller's selection and is not in the list of
 * secondary cursors, so the two are checked separately. Adding a cursor where the caret stands is
 * refused, which makes the order of setting the caret and adding cursors matter.
 */
#include "tests/scrivet/controller_harness.h"

#include <random>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// Works in absolute document offsets, while the controller stores line and column pairs; the two
// helpers convert in opposite directions, so expectations can be written as plain offsets.
class MultiCursorTest : public test::ControllerHarness {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the next statement already uses the controller. The
        // lambda reads the flag when it is called, so a test changes the modifier simply by
        // assigning alt.
        ControllerHarness::SetUp();
        controller->setAltPressedProvider([this] { return alt; });
    }
    // Secondary cursors at these document offsets, in this order.
    void addCursorsAt(const std::vector<qint64> &offsets)
    {
        // An offset equal to the caret adds nothing, so callers place the caret before calling
        // this and pick other offsets, or move the caret onto a cursor afterwards with
        // setSelectionSilently.
        for (qint64 offset : offsets) {
            const qint64 line = controller->getLineAtOffset(offset);
            controller->addMultiCursor(line, offset - controller->getLineStartOffset(line));
        }
    }
    std::vector<qint64> cursorOffsets() const
    {
        std::vector<qint64> offsets;
        for (const MultiCursorPosition &c : controller->multiCursors())
            offsets.push_back(controller->getLineStartOffset(c.line) + c.character);
        return offsets;
    }
    // The extent is the moving end of the selection, the place where typing at the cursors goes
    // even when a range is selected.
    qint64 caret() { return controller->selection().extentOffset; }

    bool alt = false;
};

using CursorOffsets = std::vector<qint64>;

// The astral character stands before every cursor, so a column counted in
// UTF-16 units would land one place off.
const QString kCursorTestLine = QStringLiteral("\U0001F600bcdefghijklmnop");

} // namespace

// One typed letter goes in at offsets 2, 5 and 10. A position moves right by one for its own
// letter and one for each insertion before it: 2 becomes 3, 5 becomes 7, and the caret goes from
// 10 to 13.
TEST_F(MultiCursorTest, TypingAtThreeCursorsIsOneUndoStepThatRestoresTheCursors)
{
    setDocument(kCursorTestLine, 10);
    addCursorsAt({2, 5});
    type(QStringLiteral("a"));
    EXPECT_EQ(controller->text(), QStringLiteral("\U0001F600bacdeafghijaklmnop"));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(13));
    EXPECT_EQ(cursorOffsets(), (CursorOffsets{3, 7}));
    // Three insertions must be grouped in a single compound entry; with separate entries, the one
    // undo below would take back only part of the keystroke.
    ASSERT_EQ(undo.undoStack().size(), 1);
    EXPECT_EQ(undo.undoStack().back()->kind(), EditOperation::Kind::Compound);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), kCursorTestLine);
    EXPECT_EQ(caret(), 10);
    EXPECT_EQ(cursorOffsets(), (CursorOffsets{2, 5}));

    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(controller->text(), QStringLiteral("\U0001F600bacdeafghijaklmnop"));
    EXPECT_EQ(cursorOffsets(), (CursorOffsets{3, 7}));
    // The caret comes back where typing left it, not at the last edit made.
    EXPECT_EQ(caret(), 13);
}

// Each case deletes one scalar per cursor, and a position moves left by the number of scalars
// removed before it. Backspacing at 3, 5 and 7 removes offsets 2, 4 and 6, so the cursors end at 2
// and 3 and the caret at 4. Deleting forward at 2, 5 and 16 removes only two scalars, as 16 is the
// end of the text; that cursor stays and moves to 14.
TEST_F(MultiCursorTest, BackspaceAndDeleteAtAllCursors)
{
    struct Case {
        const char *name;
        qint64 caret;
        CursorOffsets cursors;
        bool forward;
        QString text;
        qint64 caretAfter;
        CursorOffsets cursorsAfter;
    };
    // Cursors that become equal to each other are both kept by an edit: backspacing at 2 and 3
    // leaves 1 and 1. A backspacing cursor at offset 0 has nothing to remove and is dropped from
    // the list.
    const Case cases[] = {
        {"backspace, cursor at 0 dropped", 6, {0}, false, QStringLiteral("\U0001F600bcdeghijklmnop"), 5, {}},
        {"backspace at three", 7, {3, 5}, false, QStringLiteral("\U0001F600bdfhijklmnop"), 4, {2, 3}},
        {"delete, cursor at the end", 2, {5, 16}, true, QStringLiteral("\U0001F600bdeghijklmnop"), 2, {4, 14}},
        {"backspace, neighbours become equal", 6, {2, 3}, false, QStringLiteral("\U0001F600deghijklmnop"), 3,
         {1, 1}},
    };
    for (const Case &c : cases) {
        setDocument(kCursorTestLine, c.caret);
        addCursorsAt(c.cursors);
        c.forward ? controller->deleteAtAllCursors() : controller->backspaceAtAllCursors();
        EXPECT_EQ(controller->text(), c.text) << c.name;
        EXPECT_EQ(caret(), c.caretAfter) << c.name;
        EXPECT_EQ(cursorOffsets(), c.cursorsAfter) << c.name;
        // The dirty range spans the whole new text, not just the edited places. The length is read
        // after the command, so it is the shortened one.
        EXPECT_EQ(controller->dirtyRange, EditorRange(0, controller->length())) << c.name;
        EXPECT_FALSE(controller->lineStructureChanged) << c.name;
        // A count of one in each pass also relies on setDocument starting with an empty history.
        ASSERT_EQ(undo.undoStack().size(), 1) << c.name;
        ASSERT_TRUE(undo.undo()) << c.name;
        EXPECT_EQ(controller->text(), kCursorTestLine) << c.name;
        EXPECT_EQ(caret(), c.caret) << c.name;
        // Undo can bring secondary cursors back, so they are cleared before the next case places
        // its own.
        controller->clearMultiCursors();
    }
}

// A single deletion delta at the caret is applied at the cursors too. With positions 3, 4 and 7,
// the scalars at 2 (the line break), 3 and 6 go, which turns "ab\ncd\nef" into "abd\nf". The
// cursors land on 3 - 1 = 2 and 4 - 2 = 2, and the caret on 7 - 3 = 4.
TEST_F(MultiCursorTest, PlatformBackspaceGoesToAllCursorsAndJoinsLines)
{
    setDocument(QStringLiteral("ab\ncd\nef"), 7);
    addCursorsAt({3, 4});
    controller->updateEditingValueWithDeltas({deletionBefore()});
    EXPECT_EQ(controller->text(), QStringLiteral("abd\nf"));
    EXPECT_EQ(caret(), 4);
    // The cursor that stood at the start of line 1 is now on line 0.
    EXPECT_EQ(controller->multiCursors(), (MultiCursorList{{0, 2}, {0, 2}}));
    EXPECT_FALSE(controller->lineStructureChanged);
}

// When the caret has been moved onto a secondary cursor, the shared position counts once: one
// insertion is made, and the duplicate leaves the list.
TEST_F(MultiCursorTest, ACursorOnTheCaretInsertsOnceAndIsGone)
{
    setDocument(QStringLiteral("abcdef"), 1);
    addCursorsAt({4});
    // The cursor is added while the caret is still at 1, since adding it at the caret would be
    // refused; only then is the caret moved onto it.
    controller->setSelectionSilently(EditorSelection::collapsed(4));
    controller->insertAtAllCursors(QStringLiteral("\U0001F600"));
    EXPECT_EQ(controller->text(), QStringLiteral("abcd\U0001F600ef"));
    EXPECT_EQ(caret(), 5);
    EXPECT_TRUE(controller->multiCursors().isEmpty());
}

// Typing at several cursors does not replace the selected range 1 to 3. The letter goes in at the
// extent, 3, and at the cursor, 5, so the selection collapses to 4 and the cursor moves to 5 + 2 =
// 7.
TEST_F(MultiCursorTest, ASelectionKeepsItsTextAndTypingGoesToItsExtent)
{
    setDocument(QStringLiteral("abcdef"), 0);
    addCursorsAt({5});
    controller->setSelectionSilently(EditorSelection(1, 3));
    controller->insertAtAllCursors(QStringLiteral("X"));
    EXPECT_EQ(controller->text(), QStringLiteral("abcXdeXf"));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(4));
    EXPECT_EQ(cursorOffsets(), (CursorOffsets{7}));
}

// A command that finds nothing to delete must leave the text, the document version and the newest
// undo entry as they were. The entry is compared by pointer, so replacing it with an equal one
// would fail as well.
TEST_F(MultiCursorTest, ACommandEditingNothingLeavesTheHistoryAlone)
{
    struct Case {
        const char *name;
        qint64 cursor;
        qint64 caret;
        bool forward;
    };
    const Case cases[] = {{"backspace, all at 0", 0, 0, false}, {"delete, all at the end", 3, 3, true}};
    for (const Case &c : cases) {
        setDocument(QStringLiteral("ab"), 2);
        type(QStringLiteral("c"));
        ASSERT_EQ(undo.undoStack().size(), 1) << c.name;
        const EditOperation::Ptr entry = undo.undoStack().back();
        // The caret first goes to the end opposite the wanted cursor so that adding the cursor is
        // accepted. It is then moved onto the cursor, which puts both at 0 or both at 3, where the
        // command has nothing to remove.
        controller->setSelectionSilently(EditorSelection::collapsed(c.cursor == 0 ? 3 : 0));
        addCursorsAt({c.cursor});
        controller->setSelectionSilently(EditorSelection::collapsed(c.caret));
        const qint64 version = controller->documentVersion();
        c.forward ? controller->deleteAtAllCursors() : controller->backspaceAtAllCursors();
        EXPECT_EQ(controller->text(), QStringLiteral("abc")) << c.name;
        EXPECT_EQ(controller->documentVersion(), version) << c.name;
        ASSERT_EQ(undo.undoStack().size(), 1) << c.name;
        EXPECT_EQ(undo.undoStack().back(), entry) << c.name;
        // No merge barrier either: the next letter joins the typing before.
        controller->clearMultiCursors();
        controller->setSelectionSilently(EditorSelection::collapsed(3));
        type(QStringLiteral("d"));
        ASSERT_EQ(undo.undoStack().size(), 1) << c.name;
        // The entry starts at offset 2, where "c" was typed, and has grown to "cd"; a barrier left
        // by the empty command would have produced a second entry.
        EXPECT_EQ(undo.undoStack().back()->toString(), QStringLiteral("Insert(2, \"cd\")")) << c.name;
    }
}

// With the history at its limit, the three insertions must still take up one slot. If they were
// counted singly, trimming could split the step and a single undo would not restore the line.
TEST_F(MultiCursorTest, AtAFullHistoryTheCommandStaysOneStep)
{
    setDocument(kCursorTestLine, 10);
    // These entries are only recorded, not applied to the document, so the text stays the test
    // line. The size check after the loop confirms that they were neither merged nor trimmed.
    for (qsizetype i = 0; i < UndoRedoController::kMaxUndoEntries; ++i)
        undo.recordEdit(std::make_shared<InsertOperation>(0, QStringLiteral("\n"), EditOperation::Context{}));
    ASSERT_EQ(undo.undoStack().size(), UndoRedoController::kMaxUndoEntries);
    addCursorsAt({2, 5});
    controller->insertAtAllCursors(QStringLiteral("a"));
    ASSERT_EQ(undo.undoStack().size(), UndoRedoController::kMaxUndoEntries);
    ASSERT_EQ(undo.undoStack().back()->kind(), EditOperation::Kind::Compound);
    // The cast relies on the kind check just above, which is an ASSERT so that the test stops
    // before treating another operation type as a compound one.
    const auto &newest = static_cast<const CompoundOperation &>(*undo.undoStack().back());
    EXPECT_EQ(newest.operations().size(), 3);
    EXPECT_EQ(newest.multiCursorsBefore(), (MultiCursorList{{0, 2}, {0, 5}}));
    EXPECT_EQ(newest.multiCursorsAfter(), (MultiCursorList{{0, 3}, {0, 7}}));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), kCursorTestLine);
    EXPECT_EQ(cursorOffsets(), (CursorOffsets{2, 5}));
}

TEST_F(MultiCursorTest, ArrowKeysMoveEveryCursor)
{
    // Line 1 holds the astral character; line 2 is short.
    const QString doc = QStringLiteral("abcdef\n\U0001F600hijklm\nno\npqrstu");
    struct Case {
        const char *name;
        MultiCursorList cursors;
        // A pointer to the member function lets one table cover the four directions, each taking
        // the shift state as its argument.
        void (ScrivetController::*move)(bool);
        bool shift;
        bool alt;
        MultiCursorList after;
    };
    const Case cases[] = {
        {"left across a line start", {{1, 0}, {0, 3}}, &ScrivetController::moveMultiCursorsLeft, false, false,
         {{0, 6}, {0, 2}}},
        {"right past the astral character", {{1, 0}}, &ScrivetController::moveMultiCursorsRight, false, false,
         {{1, 1}}},
        {"shift+left clears", {{1, 2}}, &ScrivetController::moveMultiCursorsLeft, true, false, {}},
        {"shift+right clears", {{1, 2}}, &ScrivetController::moveMultiCursorsRight, true, false, {}},
        {"up, line 0 goes to its start", {{0, 4}, {1, 6}}, &ScrivetController::moveMultiCursorsUp, false, false,
         {{0, 0}, {0, 6}}},
        {"down, short line shortens, last line goes to its end", {{1, 5}, {3, 1}},
         &ScrivetController::moveMultiCursorsDown, false, false, {{2, 2}, {3, 6}}},
        {"shift+up without alt clears", {{2, 1}}, &ScrivetController::moveMultiCursorsUp, true, false, {}},
        {"shift+up with alt keeps and moves", {{2, 1}}, &ScrivetController::moveMultiCursorsUp, true, true, {{1, 1}}},
        {"shift+down with alt keeps and moves", {{2, 1}}, &ScrivetController::moveMultiCursorsDown, true, true,
         {{3, 1}}},
        {"cursors that meet merge", {{3, 2}, {3, 4}}, &ScrivetController::moveMultiCursorsDown, false, false,
         {{3, 6}}},
        {"a cursor meeting the caret goes", {{1, 0}, {3, 4}}, &ScrivetController::moveMultiCursorsDown, false,
         false, {{3, 6}}},
    };
    for (const Case &c : cases) {
        // The caret at {2, 0}.
        setDocument(doc, 15);
        // No cursor in the table may stand at {2, 0}, because the caret is there and the cursor
        // would be refused.
        for (const MultiCursorPosition &p : c.cursors)
            controller->addMultiCursor(p.line, p.character);
        alt = c.alt;
        // Adding cursors has already notified, so the counter is reset just before the move. One
        // notification is expected however many cursors move, merge or are cleared.
        notifications = 0;
        (controller.get()->*c.move)(c.shift);
        EXPECT_EQ(controller->multiCursors(), c.after) << c.name;
        EXPECT_EQ(notifications, 1) << c.name;
        controller->clearMultiCursors();
    }
}

TEST_F(MultiCursorTest, VerticalMovesSkipCollapsedFolds)
{
    setDocument(QStringLiteral("l0\nl1 {\nl2\nl3\n}\nl5 end"), 0);
    controller->setFoldings({{1, FoldRange::make(1, 4, true)}});
    controller->addMultiCursor(1, 3);
    controller->moveMultiCursorsDown(false);
    EXPECT_EQ(controller->multiCursors(), (MultiCursorList{{5, 3}}));
    controller->moveMultiCursorsUp(false);
    EXPECT_EQ(controller->multiCursors(), (MultiCursorList{{1, 3}}));
}

// Notifications are sent only for real changes. Adding at the caret, adding a cursor that exists
// already and clearing an empty list leave the counter alone. A position outside the document is
// clamped: {9, 9} becomes {1, 2}, the end of the last line.
TEST_F(MultiCursorTest, AddingAndClearingCursors)
{
    setDocument(QStringLiteral("ab\ncd"), 1);
    controller->addMultiCursor(0, 1);
    EXPECT_TRUE(controller->multiCursors().isEmpty());
    controller->addMultiCursor(9, 9);
    EXPECT_EQ(controller->multiCursors(), (MultiCursorList{{1, 2}}));
    EXPECT_TRUE(controller->multiCursorsChanged);
    EXPECT_EQ(notifications, 1);
    controller->addMultiCursor(1, 2);
    EXPECT_EQ(notifications, 1);
    controller->clearMultiCursors();
    EXPECT_FALSE(controller->hasMultiCursors());
    EXPECT_EQ(notifications, 2);
    controller->clearMultiCursors();
    EXPECT_EQ(notifications, 2);
}

// In read-only mode the three edit commands leave no undo entry behind, and the secondary cursor
// stays where it was.
TEST_F(MultiCursorTest, ReadOnlyRefusesEditsAtAllCursors)
{
    setDocument(QStringLiteral("abc"), 3);
    addCursorsAt({1});
    controller->readOnly = true;
    controller->insertAtAllCursors(QStringLiteral("x"));
    controller->backspaceAtAllCursors();
    controller->deleteAtAllCursors();
    EXPECT_EQ(controller->text(), QStringLiteral("abc"));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(cursorOffsets(), (CursorOffsets{1}));
}

// Runs up to three random commands per round on short random documents and works out the expected
// text, caret and cursors independently. At the end of a round the whole history is undone, which
// must give back the round's first text.
TEST_F(MultiCursorTest, RandomEditsAtManyCursorsMatchAPlainModel)
{
    // The model: the document as scalars, edited position by position.
    using Scalars = std::u32string;
    auto toScalars = [](const QString &s) {
        Scalars out;
        for (char32_t c : s.toStdU32String())
            out.push_back(c);
        return out;
    };
    auto position = [](const Scalars &doc, qint64 offset) {
        MultiCursorPosition p;
        for (qint64 i = 0; i < offset; ++i) {
            if (doc[size_t(i)] == U'\n') {
                ++p.line;
                p.character = 0;
            } else {
                ++p.character;
            }
        }
        return p;
    };
    // A fixed seed repeats the same rounds on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 rng(7);
    const char32_t alphabet[] = {U'a', U'b', U'\n', U' ', U'\U0001F600'};
    for (int round = 0; round < 200; ++round) {
        Scalars doc;
        const int size = 1 + int(rng() % 40);
        for (int i = 0; i < size; ++i)
            doc.push_back(alphabet[rng() % 5]);
        const QString docText = QString::fromStdU32String(doc);
        setDocument(docText, qint64(rng() % (doc.size() + 1)));
        std::vector<qint64> offsets;
        for (int i = 0, count = 1 + int(rng() % 6); i < count; ++i)
            offsets.push_back(qint64(rng() % (doc.size() + 1)));
        addCursorsAt(offsets);
        // Cursors only on the caret were refused; nothing acts at all then.
        if (!controller->hasMultiCursors())
            continue;
        // A few commands in a row: the later ones start from the offsets the
        // earlier ones left.
        for (int step = 0; step < 3 && controller->hasMultiCursors(); ++step) {
            const int kind = int(rng() % 3);
            const QString typed = rng() % 4 == 0 ? QStringLiteral("\U0001F600x") : QStringLiteral("q");

            // The caret edits along with the secondary cursors, so it joins the list of positions.
            // Sorting and removing duplicates matters because an earlier step can leave equal
            // cursors, and an edit happens once per distinct position.
            std::vector<qint64> all{caret()};
            for (qint64 o : cursorOffsets())
                all.push_back(o);
            const qint64 primary = caret();
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
            Scalars expected = doc;
            const Scalars insert = toScalars(typed);
            // Editing from the last position to the first keeps the smaller offsets valid, so the
            // positions taken from the old document need no adjustment.
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                const size_t u = size_t(*it);
                if (kind == 0)
                    expected.insert(u, insert);
                else if (kind == 1 && u >= 1)
                    expected.erase(u - 1, 1);
                else if (kind == 2 && u < doc.size())
                    expected.erase(u, 1);
            }
            std::vector<qint64> newOffsets;
            qint64 newPrimary = 0;
            qint64 removed = 0;
            for (size_t i = 0; i < all.size(); ++i) {
                qint64 to = all[i];
                if (kind == 0) {
                    to += qint64(insert.size()) * qint64(i + 1);
                } else if (kind == 1) {
                    // The count includes this position's own deletion. With positions 0, 3 and 5
                    // and the caret at 5, it runs 0, 1, 2 and gives -1, 2 and 3; the -1 marks the
                    // cursor at 0 as dropped. A caret at 0 stays at 0, since the caret cannot be
                    // dropped.
                    removed += all[i] >= 1 ? 1 : 0;
                    to = all[i] >= 1 ? all[i] - removed : (all[i] == primary ? 0 : -1);
                } else {
                    // A forward deletion leaves its own position in place, so only the i deletions
                    // at earlier positions shift it to the left.
                    to = std::min<qint64>(all[i] - qint64(i), qint64(expected.size()));
                }
                if (all[i] == primary)
                    newPrimary = to;
                else if (to >= 0)
                    newOffsets.push_back(to);
            }
            MultiCursorList expectedCursors;
            for (qint64 o : newOffsets) {
                // Cursors that end on the caret are left out, but equal cursors are not merged,
                // matching what the edit commands do.
                if (o != newPrimary)
                    expectedCursors.append(position(expected, o));
            }

            if (kind == 0)
                controller->insertAtAllCursors(typed);
            else if (kind == 1)
                controller->backspaceAtAllCursors();
            else
                controller->deleteAtAllCursors();
            ASSERT_EQ(controller->text(), QString::fromStdU32String(expected)) << round << " " << step;
            ASSERT_EQ(caret(), newPrimary) << round;
            ASSERT_EQ(controller->multiCursors(), expectedCursors) << round;
            // The checked result becomes the start of the next step, so the model never copies its
            // text from the controller within a round.
            doc = expected;
        }
        while (undo.canUndo())
            ASSERT_TRUE(undo.undo());
        ASSERT_EQ(controller->text(), docText) << round;
        controller->clearMultiCursors();
    }
}

namespace {

// Reports itself as attached and current at all times and keeps the editing states it is sent in
// order, so a test can count the updates and read their contents.
class RecordingInputConnection final : public TextInputConnection {
public:
    bool attached() const override { return true; }
    bool isCurrent() const override { return true; }
    void show() override {}
    void setEditingState(const ImeEditingValue &value) override { sent.append(value); }
    void close() override {}
    void connectionClosedReceived() override {}
    QList<ImeEditingValue> sent;
};

} // namespace

// Edits close together are sent to the text input as one update, 50 clock units after the last of
// them. The second and third edits come at 30 and restart the wait: at 79 nothing has been sent,
// and at 80 a single update arrives.
TEST_F(MultiCursorTest, TheTextInputHearsOfABurstOfCursorEditsOnce)
{
    setDocument(QStringLiteral("\U0001F600ab\ncd"), 2);
    auto connection = std::make_shared<RecordingInputConnection>();
    controller->setInputConnection(connection);
    controller->addMultiCursor(1, 1);
    // Drops whatever was sent while the connection was attached and the cursor added, so that only
    // the edits count.
    connection->sent.clear();
    controller->insertAtAllCursors(QStringLiteral("x"));
    clock.advance(30);
    controller->insertAtAllCursors(QStringLiteral("y"));
    controller->backspaceAtAllCursors();
    clock.advance(49);
    EXPECT_TRUE(connection->sent.isEmpty());
    clock.advance(1);
    ASSERT_EQ(connection->sent.size(), 1);
    // The value is the edited text, with the caret in UTF-16 units.
    EXPECT_EQ(connection->sent.front().text, QStringLiteral("\U0001F600axb\ncxd"));
    // The caret stands after the astral character, "a" and "x": offset 3 in scalars, but 4 in
    // UTF-16 units because the astral character takes two.
    EXPECT_EQ(connection->sent.front().selection, EditorSelection::collapsed(4));
}
