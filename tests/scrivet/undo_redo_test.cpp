/*
 * Checks the undo history at three levels. Single operations are tested for merging, text form and
 * inverse; a bare controller for its stacks, compounds and refusals; and an editor wired to it for
 * the text and caret after real typing and deleting. Edits are recorded first, and an undo then
 * hands an operation to the apply callback, which has to be set before anything can be undone.
 * Whether two edits share a step depends on their times, so the tests pass times by hand or move a
 * fake clock.
 */
#include "tests/scrivet/controller_harness.h"

#include <stdexcept>

using namespace orvane;

namespace {

// The two carets are what undo and redo restore. The tests here leave the other two parts of the
// context empty.
EditOperation::Context undoTestContext(qint64 before, qint64 after)
{
    return {EditorSelection::collapsed(before), EditorSelection::collapsed(after), {}, {}};
}

// The caret moves from the start of the inserted text to its end. The last argument is the time
// that the merge rule compares.
EditOperation::Ptr ins(qint64 offset, const QString &text, qint64 at)
{
    return std::make_shared<InsertOperation>(offset, text, undoTestContext(offset, offset + text.size()), at);
}

// Carets as a backspace leaves them: before the edit at the end of the deleted text, afterwards at
// its start.
EditOperation::Ptr del(qint64 offset, const QString &text, qint64 at)
{
    return std::make_shared<DeleteOperation>(offset, text, undoTestContext(offset + text.size(), offset), at);
}

class UndoRedoTest : public test::ControllerHarness {};

} // namespace

TEST(EditOperationTest, MergeRules)
{
    struct Case {
        const char *name;
        EditOperation::Ptr earlier, later;
        bool merges;
        // Compared only where merges is true, so the refusing cases leave it empty.
        QString merged;
    };
    // The window includes its limit: 500 ms still merges, 501 does not. Inserts must also touch,
    // hold no line break and be of one sort, either word or blank. Deletes join in two ways: "c"
    // at 4 goes before "d" at 5, as with backspace, while "e" at the same offset 5 goes after it,
    // as with forward delete.
    const Case cases[] = {
        {"500 ms apart", ins(0, QStringLiteral("a"), 1000), ins(1, QStringLiteral("b"), 1500), true,
         QStringLiteral("Insert(0, \"ab\")")},
        {"501 ms apart", ins(0, QStringLiteral("a"), 1000), ins(1, QStringLiteral("b"), 1501), false, {}},
        {"not contiguous", ins(0, QStringLiteral("a"), 0), ins(3, QStringLiteral("b"), 0), false, {}},
        {"line break earlier", ins(0, QStringLiteral("a\n"), 0), ins(2, QStringLiteral("b"), 0), false, {}},
        {"line break later", ins(0, QStringLiteral("a"), 0), ins(1, QStringLiteral("\n"), 0), false, {}},
        {"word then blank", ins(0, QStringLiteral("ab"), 0), ins(2, QStringLiteral(" "), 0), false, {}},
        {"blank then blank", ins(0, QStringLiteral(" "), 0), ins(1, QStringLiteral("\t"), 0), true,
         QStringLiteral("Insert(0, \" \t\")")},
        {"backward deletes", del(5, QStringLiteral("d"), 0), del(4, QStringLiteral("c"), 0), true,
         QStringLiteral("Delete(4, \"cd\")")},
        {"forward deletes", del(5, QStringLiteral("d"), 0), del(5, QStringLiteral("e"), 0), true,
         QStringLiteral("Delete(5, \"de\")")},
        {"insert then delete", ins(0, QStringLiteral("a"), 0), del(0, QStringLiteral("a"), 0), false, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.earlier->canMergeWith(*c.later), c.merges) << c.name;
        if (c.merges) {
            EXPECT_EQ(c.earlier->mergeWith(*c.later)->toString(), c.merged) << c.name;
        }
    }
    // A delete that fits neither run comes back unchanged.
    const auto lone = del(5, QStringLiteral("d"), 0);
    // Comparing the pointers shows that the very same object is returned, not an equal copy.
    EXPECT_EQ(lone->mergeWith(*del(9, QStringLiteral("x"), 0)), lone);
}

TEST(EditOperationTest, TextFormsAndInverses)
{
    const auto replace = std::make_shared<ReplaceOperation>(3, QStringLiteral("abcdefghijkl"), QStringLiteral("x"),
                                                            undoTestContext(1, 2));
    // Replace shortens its texts to 10 characters, while Insert below shows 20 of its 25.
    EXPECT_EQ(replace->toString(), QStringLiteral("Replace(3, \"abcdefghij...\" -> \"x\")"));
    EXPECT_EQ(ins(0, QString(25, QLatin1Char('a')), 0)->toString(),
              QStringLiteral("Insert(0, \"aaaaaaaaaaaaaaaaaaaa...\")"));
    const auto inverse = replace->inverse();
    EXPECT_EQ(inverse->toString(), QStringLiteral("Replace(3, \"x\" -> \"abcdefghij...\")"));
    // The inverse swaps the carets as well as the texts, so the caret from before the edit, 1,
    // becomes the one after it.
    EXPECT_EQ(inverse->selectionAfter(), EditorSelection::collapsed(1));
    const auto compound = std::make_shared<CompoundOperation>(
        QList<EditOperation::Ptr>{ins(0, QStringLiteral("a"), 0), del(0, QStringLiteral("b"), 0)},
        undoTestContext(0, 1));
    EXPECT_EQ(compound->toString(), QStringLiteral("Compound(2 operations)"));
    // The pointer has to stay in a variable, since it keeps alive the object that the reference
    // below is bound to.
    const EditOperation::Ptr invertedPtr = compound->inverse();
    const auto &inverted = static_cast<const CompoundOperation &>(*invertedPtr);
    // The parts are inverted and their order is reversed. The last edit must be taken back first,
    // because its offset refers to the text the earlier one left behind.
    EXPECT_EQ(inverted.operations().front()->toString(), QStringLiteral("Insert(0, \"b\")"));
    EXPECT_EQ(inverted.operations().back()->toString(), QStringLiteral("Delete(0, \"a\")"));
}

TEST(UndoRedoControllerTest, StackCapAndRedoClearing)
{
    UndoRedoController undo;
    // The line breaks and the gaps of ten keep these edits from merging. The 1001st entry pushes
    // out the oldest, so Insert(10) is in front.
    for (int i = 0; i < 1001; ++i)
        undo.recordEdit(ins(i * 10, QStringLiteral("x\n"), i));
    ASSERT_EQ(undo.undoStack().size(), 1000);
    EXPECT_EQ(undo.undoStack().front()->toString(), QStringLiteral("Insert(10, \"x\n\")"));
    // A merge is no new entry.
    undo.recordEdit(ins(50000, QStringLiteral("a"), 5000));
    // The "a" took a new entry and dropped Insert(10). This "b" touches it 1 ms later and merges;
    // as an entry of its own it would have dropped Insert(20) too.
    undo.recordEdit(ins(50001, QStringLiteral("b"), 5001));
    EXPECT_EQ(undo.undoStack().front()->toString(), QStringLiteral("Insert(20, \"x\n\")"));

    int applied = 0;
    undo.setApplyEditCallback([&](const EditOperation::Ptr &) { ++applied; });
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.canRedo());
    // A new edit makes the undone steps unreachable, so the redo stack is emptied.
    undo.recordEdit(ins(0, QStringLiteral("z"), 9000));
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoRedoControllerTest, RefusalsNotifyNobody)
{
    UndoRedoController undo;
    int notified = 0;
    undo.addListener([&] { ++notified; });
    EXPECT_FALSE(undo.undo());
    EXPECT_FALSE(undo.redo());
    undo.recordEdit(ins(0, QStringLiteral("a"), 0));
    // Reset after the recording, so that only the refusals are counted.
    notified = 0;
    EXPECT_FALSE(undo.undo()); // no callback
    undo.setApplyEditCallback([](const EditOperation::Ptr &) {});
    undo.dispose();
    EXPECT_FALSE(undo.undo());
    // The recorded edit was not undone, yet after dispose the controller no longer offers it.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(notified, 0);
}

TEST(UndoRedoControllerTest, CompoundSteps)
{
    UndoRedoController undo;
    undo.recordEdit(ins(0, QStringLiteral("a"), 0));
    CompoundOperationHandle empty = undo.beginCompoundOperation();
    // A compound that recorded nothing leaves no entry, so "a" stays alone on the stack.
    empty.end();
    EXPECT_EQ(undo.undoStack().size(), 1);

    CompoundOperationHandle handle = undo.beginCompoundOperation();
    // Would merge with "a" if the compound did not fence it off.
    undo.recordEdit(ins(1, QStringLiteral("b"), 0));
    // Inside the compound merging goes on: "b" and "c" become one operation, hence "Compound(1
    // operations)" below.
    undo.recordEdit(ins(2, QStringLiteral("c"), 0));
    handle.end();
    // Ending a handle twice has no further effect; a second entry here would make the stack size
    // 3.
    handle.end();
    ASSERT_EQ(undo.undoStack().size(), 2);
    EXPECT_EQ(undo.undoStack().back()->toString(), QStringLiteral("Compound(1 operations)"));
}

TEST(UndoRedoControllerTest, CompoundOpenAtTheCapUndoesAsOneStep)
{
    UndoRedoController undo;
    for (int i = 0; i < 990; ++i)
        undo.recordEdit(ins(i, QStringLiteral("\n"), 0));
    CompoundOperationHandle handle = undo.beginCompoundOperation();
    // Counted singly, these would bring the stack to 1020 and push out old entries. The open
    // compound gathers them, so it ends as 990 entries plus one.
    for (int i = 0; i < 30; ++i)
        undo.recordEdit(ins(2000 + i, QStringLiteral("\n"), 0));
    handle.end();
    ASSERT_EQ(undo.undoStack().size(), 991);
    const auto &step = static_cast<const CompoundOperation &>(*undo.undoStack().back());
    EXPECT_EQ(step.operations().size(), 30);
    QList<EditOperation::Ptr> applied;
    undo.setApplyEditCallback([&](const EditOperation::Ptr &op) { applied.append(op); });
    ASSERT_TRUE(undo.undo());
    // The callback gets the compound as a whole, not its 30 parts one after the other.
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.front()->toString(), QStringLiteral("Compound(30 operations)"));
}

TEST(UndoRedoControllerTest, ThrowingCallbackKeepsItsEntry)
{
    UndoRedoController undo;
    undo.recordEdit(ins(0, QStringLiteral("a\n"), 0));
    undo.setApplyEditCallback([](const EditOperation::Ptr &) { throw std::runtime_error("apply failed"); });
    // The exception passes through undo, but the entry stays where it was and the applying flag is
    // cleared, so the undo below with a working callback succeeds.
    EXPECT_THROW(undo.undo(), std::runtime_error);
    EXPECT_EQ(undo.undoStack().size(), 1);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_FALSE(undo.isApplying());
    undo.setApplyEditCallback([](const EditOperation::Ptr &) {});
    ASSERT_TRUE(undo.undo());
    undo.setApplyEditCallback([](const EditOperation::Ptr &) { throw std::runtime_error("apply failed"); });
    EXPECT_THROW(undo.redo(), std::runtime_error);
    // Redo keeps the same rule: the entry remains on its stack when the callback throws.
    EXPECT_EQ(undo.redoStack().size(), 1);
}

TEST_F(UndoRedoTest, TypingWordBlankWordIsThreeSteps)
{
    setDocument(QString(), 0);
    // The blank merges with neither word, so the steps are "word", " " and "word".
    type(QStringLiteral("word word"));
    ASSERT_EQ(undo.undoStack().size(), 3);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("word "));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("word"));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QString());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(controller->text(), QStringLiteral("word"));
    // Redo puts the caret where it stood after the typing, at 4, not where the undo had left it.
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(4));
}

TEST_F(UndoRedoTest, MergeWindowOnTheFakeClock)
{
    setDocument(QString(), 0);
    type(QStringLiteral("a"));
    clock.advance(500);
    type(QStringLiteral("b"));
    EXPECT_EQ(undo.undoStack().size(), 1);
    // One past the window, so "c" starts a second step.
    clock.advance(501);
    type(QStringLiteral("c"));
    EXPECT_EQ(undo.undoStack().size(), 2);
}

TEST_F(UndoRedoTest, BackspaceRunsMergeIntoOneDeletion)
{
    setDocument(QStringLiteral("hello world"), 11);
    for (int i = 0; i < 3; ++i)
        controller->backspace();
    ASSERT_EQ(undo.undoStack().size(), 1);
    // The characters go in the order d, l, r and each is put in front, so the merged text reads as
    // it stood in the document.
    EXPECT_EQ(undo.undoStack().back()->toString(), QStringLiteral("Delete(8, \"rld\")"));
    controller->setSelectionSilently(EditorSelection::collapsed(0));
    // Clearing forgets the backspaces. The final undo therefore brings back "hel" but not "rld".
    undo.clear();
    for (int i = 0; i < 3; ++i)
        controller->deleteForward();
    ASSERT_EQ(undo.undoStack().size(), 1);
    EXPECT_EQ(undo.undoStack().back()->toString(), QStringLiteral("Delete(0, \"hel\")"));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("hello wo"));
}

TEST_F(UndoRedoTest, CompoundUndoRestoresTheStartSelection)
{
    setDocument(QStringLiteral("abc"), 1);
    CompoundOperationHandle handle = undo.beginCompoundOperation();
    // The later place is edited first, and the line break keeps the two edits from merging. The
    // compound has to group them.
    controller->replaceRange(3, 3, QStringLiteral("\nX"));
    controller->replaceRange(0, 1, QStringLiteral("Z"));
    handle.end();
    EXPECT_EQ(controller->text(), QStringLiteral("Zbc\nX"));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("abc"));
    // The caret returns to where it was before the first edit, not to the one between the two
    // edits.
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(1));
}

TEST_F(UndoRedoTest, OutOfRangeRecordsClamp)
{
    setDocument(QStringLiteral("abc"), 0);
    // These operations are only recorded, not applied, so the text is still "abc" when the undos
    // begin and their offsets do not fit it.
    undo.recordEdit(std::make_shared<DeleteOperation>(100, QStringLiteral("zz"), undoTestContext(50, 60)));
    undo.recordEdit(std::make_shared<InsertOperation>(-4, QStringLiteral("\n"), undoTestContext(70, -9)));
    ASSERT_TRUE(undo.undo()); // removes one character at the clamped offset 0
    EXPECT_EQ(controller->text(), QStringLiteral("bc"));
    // The recorded caret 70 is cut to the end of "bc". After the next undo, 50 is cut to the end
    // of "bczz" in the same way.
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(2));
    ASSERT_TRUE(undo.undo()); // inserts "zz" at the clamped end
    EXPECT_EQ(controller->text(), QStringLiteral("bczz"));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(4));
}
