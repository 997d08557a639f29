/*
 * Runs a FindController on top of the harness's editor controller and checks that the match list,
 * the current index, the highlights handed to the editor and the editor's selection agree. A test
 * sets a document with a caret, searches through find() or the query field, then edits, toggles or
 * deactivates and compares again. All offsets count whole characters, not UTF-16 units, so several
 * texts hold characters above U+FFFF. Edits reach the find controller through its listener on the
 * editor controller, and the last tests cover when that listening ends. The random test compares
 * the match list with a fresh search of the document after each edit.
 */
#include "scrivet/find/find_controller.h"
#include "tests/scrivet/controller_harness.h"

#include <random>
#include <tuple>
#include <vector>

using namespace orvane;

namespace {

// Takes two UTF-16 units in a QString but counts as one in match and selection offsets, so code
// that mixes up the two counts gives wrong numbers in these tests.
const QString kFindGrin = QStringLiteral("\U0001F600");

class FindControllerTest : public test::ControllerHarness {
protected:
    // The harness has to be set up first, because the find controller is built on the raw pointer
    // to its editor controller.
    void SetUp() override
    {
        ControllerHarness::SetUp();
        find = std::make_unique<FindController>(controller.get());
        find->addListener([this] { ++findNotifications; });
    }
    // The reverse order of SetUp: the find controller goes while the editor controller it points
    // to still exists.
    void TearDown() override
    {
        find.reset();
        ControllerHarness::TearDown();
    }

    std::vector<qint64> starts() const
    {
        std::vector<qint64> out;
        for (const TextMatch &m : find->matches())
            out.push_back(m.start);
        return out;
    }
    // The highlights the view would paint, as (start, end, current).
    std::vector<std::tuple<qint64, qint64, bool>> painted() const
    {
        // Read from the editor controller and not from find, so a comparison with this list also
        // proves that the matches were handed on.
        std::vector<std::tuple<qint64, qint64, bool>> out;
        for (const SearchHighlight &h : controller->searchHighlights)
            out.emplace_back(h.start, h.end, h.isCurrent);
        return out;
    }

    std::unique_ptr<FindController> find;
    // Tests set this back to zero just before the step they look at, so that earlier searches do
    // not count.
    int findNotifications = 0;
};

} // namespace

TEST_F(FindControllerTest, MatchesTheQueryLiterallyWithoutOverlapInScalarOffsets)
{
    struct Case {
        QString text;
        QString query;
        bool caseSensitive;
        std::vector<qint64> starts;
    };
    // In "aaaa" the match at 0 ends at 2 and the search goes on from there, so the results are 0
    // and 2, and the possible match at 1 is not reported. In the first row with characters above
    // U+FFFF, the two at the front and the space put the first match at 3; counted in UTF-16 units
    // it would be 5, and the second 11 instead of 8.
    const Case cases[] = {
        {QStringLiteral("axb a.b"), QStringLiteral("a.b"), false, {4}},
        {QStringLiteral("aaa"), QStringLiteral("aa"), false, {0}},
        {QStringLiteral("aaaa"), QStringLiteral("aa"), false, {0, 2}},
        {QStringLiteral("(x) [x] x*"), QStringLiteral("[x]"), false, {4}},
        {QStringLiteral("foo Foo FOO"), QStringLiteral("Foo"), true, {4}},
        {QStringLiteral("foo Foo FOO"), QStringLiteral("Foo"), false, {0, 4, 8}},
        // Characters above U+FFFF count once.
        {kFindGrin + kFindGrin + QStringLiteral(" a.b ") + kFindGrin + QStringLiteral("a.b"), QStringLiteral("a.b"), false, {3, 8}},
        {QStringLiteral("x") + kFindGrin + QStringLiteral("y ") + kFindGrin + QStringLiteral("Y"), kFindGrin + QStringLiteral("y"),
         false, {1, 4}},
        {QStringLiteral("x") + kFindGrin + QStringLiteral("y ") + kFindGrin + QStringLiteral("Y"), kFindGrin + QStringLiteral("y"),
         true, {1}},
        // Non-ASCII letters fold among themselves.
        {QStringLiteral("\u00C4rger \u00E4RGER"), QStringLiteral("\u00E4rger"), false, {0, 6}},
        {QStringLiteral("\u00C4rger \u00E4RGER"), QStringLiteral("\u00E4rger"), true, {}},
        // ...but never onto ASCII: long s and the Kelvin sign stay apart
        // from s and k, as in the script engines' case-blind match.
        {QStringLiteral("\u017F s S"), QStringLiteral("s"), false, {2, 4}},
        {QStringLiteral("k \u212A K"), QStringLiteral("\u212A"), false, {2}},
        // A lone surrogate is nothing a document can hold.
        {QStringLiteral("a") + kFindGrin, kFindGrin.left(1), false, {}},
        {QStringLiteral("abc"), QStringLiteral("abcd"), false, {}},
    };
    for (const Case &c : cases) {
        setDocument(c.text, 0);
        // One find controller serves all the rows, so flag and query are both set anew for each.
        // The search comes last because its result is the one compared.
        find->setCaseSensitive(c.caseSensitive);
        find->find(c.query);
        EXPECT_EQ(starts(), c.starts) << c.text.toStdString() << " / " << c.query.toStdString();
        // Lengths are in characters too: the query of one character above U+FFFF and "y" gives
        // matches of length 2, not 3. Case folding must not change the length either.
        for (const TextMatch &m : find->matches())
            EXPECT_EQ(m.end - m.start, ScalarText::length(c.query)) << c.text.toStdString();
    }
}

TEST_F(FindControllerTest, CurrentMatchIsTheFirstAtOrAfterTheSelectionAndFindRevealsIt)
{
    std::vector<qint64> revealed;
    controller->setScrollToLineHandler([&](qint64 line) { revealed.push_back(line); });
    struct Case {
        qint64 caret;
        int current;
    };
    // Matches at 0, 3 (line 1) and 6 (line 2).
    const Case cases[] = {{0, 0}, {3, 1}, {4, 2}, {6, 2}, {8, 0}};
    // With the caret at 4 the next start is 6, so the index is 2. With the caret at 8, the end of
    // the text, no match follows and the search wraps to index 0.
    for (const Case &c : cases) {
        setDocument(QStringLiteral("ab\nab\nab"), c.caret);
        // Only the reveal made by find() may be in the list compared below. Exactly one is
        // expected, even where the caret already stands on the match.
        revealed.clear();
        find->find(QStringLiteral("ab"));
        EXPECT_EQ(find->currentMatchIndex(), c.current) << c.caret;
        // Each line is "ab" and a break, three characters, so match i starts at 3 * i. The match
        // on line i is also match i, which is why the index serves as the expected line below.
        EXPECT_EQ(controller->selection(), EditorSelection::collapsed(3 * c.current)) << c.caret;
        EXPECT_EQ(revealed, std::vector<qint64>{c.current}) << c.caret;
        EXPECT_TRUE(controller->searchHighlightsChanged);
        EXPECT_EQ(painted(), (std::vector<std::tuple<qint64, qint64, bool>>{
                                 {0, 2, c.current == 0}, {3, 5, c.current == 1}, {6, 8, c.current == 2}}));
    }
}

TEST_F(FindControllerTest, WithoutAViewTheSelectionStillMoves)
{
    // No scroll handler is set in this test, so the search has nothing to scroll, yet the caret
    // must still land on "two" at 4.
    setDocument(QStringLiteral("one two"), 0);
    EXPECT_NO_THROW(find->find(QStringLiteral("two")));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(4));
}

TEST_F(FindControllerTest, CaseToggleSearchesAgainWithoutMovingTheSelection)
{
    setDocument(QStringLiteral("Foo foo FOO"), 0);
    find->find(QStringLiteral("foo"));
    EXPECT_EQ(starts(), (std::vector<qint64>{0, 4, 8}));
    // A selection that is not collapsed and lies between the matches at 0 and 4, so that a toggle
    // which jumped to a match or collapsed the selection would show.
    controller->setSelectionSilently(EditorSelection(2, 1));
    findNotifications = 0;
    find->setCaseSensitive(true);
    EXPECT_EQ(starts(), std::vector<qint64>{4});
    EXPECT_EQ(find->currentMatchIndex(), 0);
    EXPECT_EQ(controller->selection(), EditorSelection(2, 1));
    EXPECT_GT(findNotifications, 0);
    // The same value again changes nothing.
    findNotifications = 0;
    find->setCaseSensitive(true);
    EXPECT_EQ(findNotifications, 0);
    // The matches are 0, 4 and 8 again. The first one at or after the selection is 4, so the
    // current index becomes 1, although it was 0 while 4 was the only match.
    find->setCaseSensitive(false);
    EXPECT_EQ(starts(), (std::vector<qint64>{0, 4, 8}));
    EXPECT_EQ(find->currentMatchIndex(), 1);
    EXPECT_EQ(controller->selection(), EditorSelection(2, 1));
}

TEST_F(FindControllerTest, NextAndPreviousWrapAround)
{
    setDocument(QStringLiteral("x-x-x"), 0);
    find->find(QStringLiteral("x"));
    ASSERT_EQ(find->currentMatchIndex(), 0);
    // Each pair is the direction and the index expected after the step, beginning at index 0. The
    // first step back wraps to 2 and the next step forward wraps to 0. Match i starts at 2 * i in
    // "x-x-x".
    const std::vector<std::pair<bool, int>> steps = {{false, 2}, {true, 0}, {true, 1}, {true, 2}, {true, 0}, {false, 2}};
    for (const auto &[forward, expected] : steps) {
        forward ? find->next() : find->previous();
        EXPECT_EQ(find->currentMatchIndex(), expected);
        EXPECT_EQ(controller->selection(), EditorSelection::collapsed(2 * expected));
        EXPECT_TRUE(std::get<2>(painted()[size_t(expected)]));
    }
    // Without matches both do nothing.
    find->find(QStringLiteral("y"));
    // Set after the fruitless search and away from the start, so that a move by next() or
    // previous() could be seen.
    controller->setSelectionSilently(EditorSelection::collapsed(1));
    findNotifications = 0;
    find->next();
    find->previous();
    EXPECT_EQ(find->currentMatchIndex(), -1);
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(1));
    EXPECT_EQ(findNotifications, 0);
}

TEST_F(FindControllerTest, TypingWhileActiveMovesTheHighlightsNotTheSelection)
{
    setDocument(QStringLiteral("ab xx ab"), 0);
    // The find controller follows edits only while it is active, so this comes before the typing.
    find->setActive(true);
    find->find(QStringLiteral("ab"));
    controller->setSelectionSilently(EditorSelection::collapsed(3));
    type(QStringLiteral("a"));
    // "ab a|xx ab": one keystroke in the line buffer, nothing new yet.
    EXPECT_EQ(starts(), (std::vector<qint64>{0, 7}));
    type(QStringLiteral("b"));
    EXPECT_EQ(controller->text(), QStringLiteral("ab abxx ab"));
    // After typing, the caret is at 5, and the first match at or after it is the one at 8. The
    // match just typed, at 3, lies before the caret and is therefore not the current one.
    EXPECT_EQ(painted(), (std::vector<std::tuple<qint64, qint64, bool>>{{0, 2, false}, {3, 5, false}, {8, 10, true}}));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(5));
    // A caret move changes no text: the current match stays.
    controller->setSelectionSilently(EditorSelection::collapsed(0));
    EXPECT_EQ(find->currentMatchIndex(), 2);
    // A character above U+FFFF before the matches shifts them by one.
    type(kFindGrin);
    EXPECT_EQ(starts(), (std::vector<qint64>{1, 4, 9}));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(1));
    // The buffer's flush changes no text and no match.
    clock.advance(ScrivetController::kFlushDelayMs);
    EXPECT_EQ(starts(), (std::vector<qint64>{1, 4, 9}));
    // Removes the whole character and not half of its surrogate pair, so all starts move back by
    // exactly one.
    controller->backspace();
    EXPECT_EQ(starts(), (std::vector<qint64>{0, 3, 8}));
    // Cuts from the second match to the end of the ten characters, leaving "ab " with its single
    // match.
    controller->replaceRange(3, 10, QString());
    EXPECT_EQ(starts(), std::vector<qint64>{0});
}

TEST_F(FindControllerTest, DeactivatingEmptiesTheHighlightsUntilFindIsActiveAgain)
{
    std::vector<qint64> revealed;
    controller->setScrollToLineHandler([&](qint64 line) { revealed.push_back(line); });
    setDocument(QStringLiteral("cat\ndog cat"), 0);
    find->setActive(true);
    find->find(QStringLiteral("cat"));
    ASSERT_EQ(starts(), (std::vector<qint64>{0, 8}));
    controller->clearDirtyRegion();
    find->setActive(false);
    EXPECT_TRUE(controller->searchHighlights.isEmpty());
    EXPECT_TRUE(controller->searchHighlightsChanged);
    EXPECT_EQ(find->currentMatchIndex(), -1);
    // Edits of both kinds, a replacement and typing, while find is inactive. The insertion makes
    // the text 15 characters long, so the caret set next is at its end.
    controller->replaceRange(4, 4, QStringLiteral("cat "));
    controller->setSelectionSilently(EditorSelection::collapsed(15));
    type(QStringLiteral("!"));
    EXPECT_TRUE(controller->searchHighlights.isEmpty());
    EXPECT_TRUE(find->matches().empty());
    // The remembered query comes back over the edited text, not scrolled.
    controller->setSelectionSilently(EditorSelection::collapsed(5));
    revealed.clear();
    find->setActive(true);
    EXPECT_EQ(controller->text(), QStringLiteral("cat\ncat dog cat!"));
    EXPECT_EQ(starts(), (std::vector<qint64>{0, 4, 12}));
    // The caret is at 5, so the current match is the one at 12. Unlike find(), activation only
    // picks the current match and leaves the selection where it was.
    EXPECT_EQ(find->currentMatchIndex(), 2);
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(5));
    EXPECT_TRUE(revealed.empty());
}

TEST_F(FindControllerTest, EmptyQueryClearsTheMatches)
{
    setDocument(QStringLiteral("a a"), 0);
    find->setActive(true);
    find->find(QStringLiteral("a"));
    // Proves there were highlights to clear, so that the empty list below is the work of the empty
    // query.
    ASSERT_EQ(controller->searchHighlights.size(), 2);
    find->find(QString());
    EXPECT_TRUE(find->matches().empty());
    EXPECT_EQ(find->currentMatchIndex(), -1);
    EXPECT_TRUE(controller->searchHighlights.isEmpty());
    // Edits do not bring an empty query's matches back.
    type(QStringLiteral("a"));
    // The text now holds one more "a", so a search that still used the former query would give
    // highlights here.
    EXPECT_TRUE(controller->searchHighlights.isEmpty());
}

TEST_F(FindControllerTest, QueryFieldSearchesAsItChangesAndActivationFocusesItAfterTheEvent)
{
    // The caret is at the end of the 16 characters, so the search for "beta" below has to wrap to
    // reach 6.
    setDocument(QStringLiteral("alpha beta alpha"), 16);
    int focused = 0;
    find->findInputFocusNode().setFocusHandler([&] { ++focused; });
    find->setActive(true);
    EXPECT_EQ(focused, 0);
    // Activation only schedules the focus request. Advancing the test clock, even by zero, runs
    // it, which is why the count was still 0 before.
    clock.advance(0);
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(find->findInputFocusNode().focusRequests(), 1);

    find->findInputController().setText(QStringLiteral("beta"));
    EXPECT_EQ(starts(), std::vector<qint64>{6});
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(6));
    // A caret move inside the field searches again from the editor's caret.
    controller->setSelectionSilently(EditorSelection::collapsed(0));
    find->findInputController().setText(QStringLiteral("alpha"));
    controller->setSelectionSilently(EditorSelection::collapsed(3));
    // "alpha" matches at 0 and 11. The editor's caret was put at 3, so the repeated search goes on
    // to 11, index 1.
    find->findInputController().setSelection(EditorSelection::collapsed(2));
    EXPECT_EQ(find->currentMatchIndex(), 1);
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(11));

    // Replace mode is a flag only; a deactivation in between drops the focus.
    find->setReplaceMode(true);
    EXPECT_TRUE(find->isReplaceMode());
    EXPECT_EQ(controller->text(), QStringLiteral("alpha beta alpha"));
    find->setActive(false);
    find->setActive(true);
    // The second activation has scheduled another focus request and the clock has not moved since.
    // Disposal must cancel it, so the count stays at 1 after the clock advances.
    find->dispose();
    clock.advance(10);
    EXPECT_EQ(focused, 1);
}

TEST_F(FindControllerTest, DestroyedDuringAnEditorNotificationItStopsListening)
{
    setDocument(QStringLiteral("q q"), 0);
    find->setActive(true);
    find->find(QStringLiteral("q"));
    // A listener added after the find controller's drops it mid-round.
    const int id = controller->addListener([this] { find.reset(); });
    // The find controller hears of this edit first and stores three highlights for "q q q"; then
    // the added listener destroys it. Its own listener is thus removed while the editor controller
    // is still going through its round.
    controller->replaceRange(0, 0, QStringLiteral("q "));
    EXPECT_EQ(find, nullptr);
    EXPECT_EQ(controller->searchHighlights.size(), 3);
    controller->removeListener(id);
    // The text now has four matches, but the highlights stay at three because nobody updates them
    // any more.
    EXPECT_NO_THROW(controller->replaceRange(0, 0, QStringLiteral("q ")));
    EXPECT_EQ(controller->searchHighlights.size(), 3);
}

TEST_F(FindControllerTest, AfterDisposeNothingFollowsTheDocumentOrTheField)
{
    setDocument(QStringLiteral("q q"), 0);
    find->setActive(true);
    find->find(QStringLiteral("q"));
    find->dispose();
    const int codeListenersBefore = notifications;
    controller->replaceRange(0, 0, QStringLiteral("q "));
    // A live search would also find the new match at 4. Disposal keeps the last matches and
    // highlights as they were and does not clear them.
    EXPECT_EQ(starts(), (std::vector<qint64>{0, 2}));
    EXPECT_EQ(controller->searchHighlights.size(), 2);
    // The edit was announced to the other listeners, so the unchanged matches are not due to a
    // missing notification.
    EXPECT_GT(notifications, codeListenersBefore);
    find->findInputController().setText(QStringLiteral("x"));
    EXPECT_EQ(starts(), (std::vector<qint64>{0, 2}));
    // After disposal the field does not even take the text, so there is nothing to search for.
    EXPECT_EQ(find->findInputController().text(), QString());
}

// Random edits through the controller, typing, deletes, undo, whole
// replacements: the matches follow the document as a fresh search finds them.
TEST_F(FindControllerTest, RandomEditsKeepTheMatchesOfAFreshSearch)
{
    // The seed is fixed, so a failure comes back in the same build, and the round and step in the
    // message locate it.
    std::mt19937 rng(7);
    // The few letters and the ready-made "ab" keep matches frequent. randomText draws with % 7,
    // which must equal the number of entries here.
    const QString alphabet[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("\n"),
                                QStringLiteral("\u00E9"), kFindGrin, QStringLiteral("ab")};
    auto randomText = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += alphabet[rng() % 7];
        return s;
    };
    // These cover overlapping candidates, a match across a line break, folding of a letter outside
    // ASCII and a character above U+FFFF. Ten rounds use each of the five twice.
    const QString queries[] = {QStringLiteral("ab"), QStringLiteral("aa"), QStringLiteral("a\nb"),
                               QStringLiteral("\u00C9a"), kFindGrin + QStringLiteral("a")};
    for (int round = 0; round < 10; ++round) {
        setDocument(randomText(4000 + int(rng() % 4000)), 0);
        find->setCaseSensitive(rng() % 2 == 0);
        find->setActive(true);
        find->find(queries[round % 5], false);
        for (int step = 0; step < 60; ++step) {
            const qint64 len = controller->length();
            // The + 1 lets the position be the end of the text, so appending is tested too.
            const qint64 at = qint64(rng() % quint64(len + 1));
            switch (rng() % 6) {
            case 0:
            case 1:
                controller->setSelectionSilently(EditorSelection::collapsed(at));
                type(randomText(1 + int(rng() % 3)));
                break;
            case 2:
                controller->setSelectionSilently(EditorSelection::collapsed(at));
                controller->backspace();
                break;
            case 3:
                // The end is clamped to the length. A span of zero makes this a plain insertion,
                // and an empty random text a plain deletion.
                controller->replaceRange(at, std::min(len, at + qint64(rng() % 40)), randomText(int(rng() % 6)));
                break;
            case 4:
                undo.undo();
                break;
            default:
                // Flushes the line buffer now and then, so the comparison meets both buffered and
                // flushed text.
                clock.advance(ScrivetController::kFlushDelayMs);
                break;
            }
            const LiteralPattern pattern(queries[round % 5], find->caseSensitive());
            // The expected list is searched from scratch in a snapshot with the same case flag.
            // The test stops at the first difference, since the later steps build on the same
            // state.
            ASSERT_EQ(find->matches(), TextSearch::findAll(controller->documentSnapshot(), pattern))
                << "round " << round << " step " << step;
            ASSERT_EQ(controller->searchHighlights.size(), qsizetype(find->matches().size()));
        }
        find->setActive(false);
    }
}
