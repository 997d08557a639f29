/*
 * Drives the roadmap's widgets as users would, by drag, mouse and keyboard, on top of a shared
 * fake store. Most tests build a world, fill it with documents, open a client for one user and
 * role, run its watch and settle before they look at a widget. Board and changelog widgets are
 * built straight from the controller, while the keyboard tests use the whole feedback view and
 * walk its tab order. Results are read from recorded callbacks, label texts, the focus widget or
 * the store itself.
 */
#include "app/roadmap/changelog_tab_widget.h"
#include "app/roadmap/feedback_view.h"
#include "app/roadmap/roadmap_item_card_widget.h"
#include "app/roadmap/roadmap_kanban_widget.h"
#include "app/roadmap/roadmap_submit_dialog.h"
#include "app/platform/backend/timestamp.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "tests/fixtures/tab_round.h"
#include "tests/fixtures/task_runner.h"
#include "tests/roadmap/roadmap_test_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The search is recursive and includes hidden labels, so a text found here is present but not
// necessarily visible.
QStringList labelTexts(const QWidget &root)
{
    QStringList out;
    for (const QLabel *label : root.findChildren<QLabel *>())
        out.append(label->text());
    return out;
}

// Drops a card's id on a column as a drag from the board would.
bool dropOn(QWidget *column, const QString &itemId)
{
    QMimeData mime;
    mime.setData(RoadmapItemCardWidget::dragMimeType, itemId.toUtf8());
    // The events are sent straight to the column, which bypasses Qt's own drag handling. The
    // helper therefore keeps Qt's rule itself: a column that does not accept the enter gets no
    // drop. False means refused at either step.
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(column, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(column, &drop);
    return drop.isAccepted();
}

} // namespace

TEST(RoadmapBoardWidgetsTest, ColumnsShareTheWidthDownTo200AndStaffDropsMoveCards)
{
    RoadmapWorld world;
    world.store.put("Users/dev", {{"userRole", "dev"}});
    world.store.put(feedbackItemPath("i1"), world.itemDocument("author"));
    RoadmapClient dev(world.store, testUser("dev", UserRole::dev), &world.files);
    runTask(dev->watchItems());
    world.settle();
    // Four columns share what three gaps of 12 leave over. 835 gives 799 / 4, just under 200, and
    // is raised to the minimum; 836 gives exactly 200; 1236 gives 1200 / 4 = 300.
    EXPECT_EQ(RoadmapKanbanWidget::columnWidth(835), 200);
    EXPECT_EQ(RoadmapKanbanWidget::columnWidth(836), 200);
    EXPECT_EQ(RoadmapKanbanWidget::columnWidth(1236), 300);

    QList<std::pair<QString, RoadmapItemStatus>> moves;
    RoadmapKanbanWidget::Actions actions;
    actions.open = [](const RoadmapItemModel &) {};
    actions.vote = [](const RoadmapItemModel &) {};
    // Moves are only recorded, not written to the store, so i1 keeps its status for every board
    // built in this test.
    actions.changeStatus = [&](const RoadmapItemModel &item, RoadmapItemStatus status) { moves.append({item.uid, status}); };
    for (const int width : {835, 836}) {
        RoadmapKanbanWidget board(*dev, RoadmapItemType::feature, QStringLiteral("dev"), actions);
        board.resize(width, 500);
        board.show();
        // Lets the pending layout run; the row's width means nothing before that.
        QCoreApplication::processEvents();
        // 4 x 200 + 3 x 12 = 836: one pixel less scrolls sideways.
        EXPECT_EQ(board.row()->width() > width, width == 835) << width;
    }
    RoadmapKanbanWidget board(*dev, RoadmapItemType::feature, QStringLiteral("dev"), actions);
    board.resize(1000, 500);
    QWidget *underReview = board.findChild<QWidget *>("RoadmapKanbanColumn:under_review");
    QWidget *planned = board.findChild<QWidget *>("RoadmapKanbanColumn:planned");
    ASSERT_TRUE(underReview && planned);
    // The under-review column refuses i1 and no move is reported. The planned column then accepts
    // the same card and reports exactly one move.
    EXPECT_FALSE(dropOn(underReview, "i1"));
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_TRUE(dropOn(planned, "i1"));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().second, RoadmapItemStatus::planned);

    // A member's board takes no drops and says so in its empty columns.
    RoadmapClient member(world.store, testUser("author", UserRole::member), &world.files);
    runTask(member->watchItems());
    world.settle();
    RoadmapKanbanWidget memberBoard(*member, RoadmapItemType::feature, QStringLiteral("author"), actions);
    EXPECT_FALSE(memberBoard.findChild<QWidget *>("RoadmapKanbanColumn:planned")->acceptDrops());
    EXPECT_TRUE(labelTexts(memberBoard).contains("Nothing here yet"));
    // The staff board is still alive, and its empty columns invite a drop instead.
    EXPECT_TRUE(labelTexts(board).contains("Drop items here"));
}

TEST(RoadmapBoardWidgetsTest, OneReleaseShowsItsNewestNoteAndAdministratorsItsEarlierOnes)
{
    RoadmapWorld world;
    world.store.put("Users/admin", {{"userRole", "admin"}});
    // Wraps milliseconds as a stored timestamp. A higher number is a newer note, so note a at 3000
    // is the release's newest.
    const auto at = [](qint64 ms) { return QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(ms)); };
    const QString notes = ControllerRoadmap::changelogCollection + "/";
    world.store.put(notes + "a", {{"title", "Faster previews"}, {"version", "1.4.0"}, {"publishedAt", at(3000)},
                                  {"body", "<img src=x>"}});
    world.store.put(notes + "b", {{"title", "Fixes"}, {"version", "1.4.0"}, {"publishedAt", at(2000)}});
    // The padded version must still join release 1.4.0; otherwise this note would form a second
    // release, and both the earlier-note and the release counts below would be wrong.
    world.store.put(notes + "c", {{"title", "Older"}, {"version", " 1.4.0 "}, {"publishedAt", at(1000)}, {"authorDisplayName", " "}});
    const auto nothingDeleting = [](const ChangelogEntryModel &) {};

    RoadmapClient admin(world.store, testUser("admin", UserRole::admin), &world.files);
    runTask(admin->watchItems());
    world.settle();
    ChangelogTabWidget adminTab(*admin, std::nullopt, nothingDeleting);
    const QStringList adminTexts = labelTexts(adminTab);
    EXPECT_TRUE(adminTexts.contains("Faster previews"));
    // Notes b and c are the two earlier ones; a heads the release and carries no such prefix.
    EXPECT_EQ(adminTexts.filter("Earlier note · ").size(), 2);
    // The release is found by its object name, which is the version without padding.
    EXPECT_TRUE(adminTab.findChild<QWidget *>("1.4.0"));

    RoadmapClient member(world.store, testUser("author", UserRole::member), &world.files);
    runTask(member->watchItems());
    world.settle();
    ChangelogTabWidget memberTab(*member, std::nullopt, nothingDeleting);
    EXPECT_TRUE(labelTexts(memberTab).filter("Earlier note").isEmpty());

    member->setSearchQuery("nothing matches");
    ChangelogTabWidget emptyTab(*member, std::nullopt, nothingDeleting);
    EXPECT_TRUE(labelTexts(emptyTab).contains("No releases yet."));
    // Three notes make one release. The count ignores the search, which has just emptied the tab.
    EXPECT_EQ(member->changelogCount(), 1);
}

TEST(RoadmapBoardWidgetsTest, TabWalksFromTheToolbarOntoTheCards)
{
    RoadmapWorld world;
    // Two items come from another author and i3 from the signed-in member, so i3 shows up both as
    // a board card and as a submission card.
    world.store.put(feedbackItemPath("i1"), world.itemDocument("author"));
    world.store.put(feedbackItemPath("i2"), world.itemDocument("author"));
    world.store.put(feedbackItemPath("i3"), world.itemDocument("m1"));
    RoadmapClient member(world.store, testUser("m1", UserRole::member), &world.files);
    FeedbackView view(member.controller.get());
    view.resize(1200, 800);
    view.show();
    // Qt gives keyboard focus only to widgets in the active window, so without this the tab walk
    // and the focus checks below would have nothing to work on.
    QApplication::setActiveWindow(&view);
    runTask(member->watchItems());
    world.settle();
    processEvents();
    auto *back = view.findChild<OrvaneToolbarBackButton *>();
    ASSERT_NE(back, nullptr);
    // Three cards with their votes, and the own submission's copy, whose
    // count is no button: a stop there would do nothing.
    QStringList names;
    const QList<QWidget *> round = walkTabRound(back, true, {}, [] { processEvents(); });
    for (QWidget *stop : round)
        names.append(stop->objectName());
    // The toolbar reads as it stands: back, the tab chips, the search, Add.
    {
        const std::string walked = names.join(QStringLiteral(", ")).toStdString();
        qsizetype field = -1;
        // Focus lands on a widget inside the search field, not on the field itself, so the stop is
        // matched by ancestry. If none matches, the index stays -1 and the check for position 4
        // fails.
        for (qsizetype i = 0; i < round.size() && field < 0; ++i) {
            if (view.searchField()->isAncestorOf(round.at(i)))
                field = i;
        }
        // Guards the indexed reads below. A failure prints the whole walked order.
        ASSERT_GE(names.size(), 6) << walked;
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(names.at(i).startsWith(QStringLiteral("RoadmapTabChip:"))) << walked;
        EXPECT_EQ(field, 4) << walked;
        EXPECT_EQ(names.indexOf(QStringLiteral("FeedbackAddButton")), 5) << walked;
    }
    // The closing anchor keeps the ":vote" stops out of the card count; the next line counts those
    // separately.
    EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^RoadmapItemCard:i\\d$"))).size(), 3);
    EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^RoadmapItemCard:i\\d:vote$"))).size(), 3);
    // This filter matches any part of a name, so one exact result also proves that the submission
    // card has no vote stop of its own.
    EXPECT_EQ(names.filter(QStringLiteral("RoadmapSubmissionCard:i3")), QStringList{QStringLiteral("RoadmapSubmissionCard:i3")});

    // A vote from the keyboard redraws the board; the focus stays on it.
    QAbstractButton *vote = view.findChild<RoadmapItemCardWidget *>(QStringLiteral("RoadmapItemCard:i1"))->voteChip();
    vote->setFocus(Qt::TabFocusReason);
    QTest::keyClick(vote, Qt::Key_Space);
    // The vote is written asynchronously, so the store is polled until it holds the new count of
    // 2.
    ASSERT_TRUE(pumpUntil([&] {
        world.settle();
        const std::optional<QVariantMap> item = world.store.read(feedbackItemPath("i1"));
        return item && item->value("voteCount").toInt() == 2;
    }));
    world.settle();
    processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Compared by name, because the redraw may have replaced the chip. The old pointer must not be
    // used after this point, and the next card is looked up afresh.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("RoadmapItemCard:i1:vote"));

    // An open item reads its way back, its vote, then the kept opinion field.
    auto *card = view.findChild<RoadmapItemCardWidget *>(QStringLiteral("RoadmapItemCard:i2"));
    ASSERT_NE(card, nullptr);
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Return);
    world.settle();
    processEvents();
    names.clear();
    for (QWidget *stop : walkTabRound(back, true, {}, [] { processEvents(); }))
        names.append(stop->objectName());
    const qsizetype detailBack = names.indexOf(QStringLiteral("RoadmapDetailBack"));
    const qsizetype votePanel = names.indexOf(QStringLiteral("RoadmapVotePanel"));
    const qsizetype opinion = names.indexOf(QStringLiteral("RoadmapOpinionField"));
    const std::string walked = names.join(QStringLiteral(", ")).toStdString();
    // A missing stop has index -1. Because the first index must be above zero and each later one
    // greater than the last, these three checks also prove that all three stops exist.
    EXPECT_GT(detailBack, 0) << walked;
    EXPECT_LT(detailBack, votePanel) << walked;
    EXPECT_LT(votePanel, opinion) << walked;

    // The changelog chip pressed from the keyboard keeps the focus.
    QWidget *changelog = view.findChild<QWidget *>(QStringLiteral("RoadmapTabChip:Changelog"));
    ASSERT_NE(changelog, nullptr);
    changelog->setFocus(Qt::TabFocusReason);
    QTest::keyClick(changelog, Qt::Key_Return);
    world.settle();
    processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("RoadmapTabChip:Changelog"));
    // Focus on a chip that had been hidden would be of no use to the user.
    EXPECT_TRUE(QApplication::focusWidget()->isVisibleTo(&view));
    bool empty = false;
    // Labels of pages not on show are found too, so the text counts only on a label that is
    // visible within the view.
    for (QLabel *label : view.findChildren<QLabel *>())
        empty = empty || (label->isVisibleTo(&view) && label->text() == QStringLiteral("No releases yet."));
    EXPECT_TRUE(empty);
}

// Typed into the kit's fields: Enter breaks a line in an answer, Tab moves on,
// and the post waits for the title and the required answers.
TEST(RoadmapBoardWidgetsTest, TheSubmitFormTakesTypedAnswers)
{
    // Declared before the form, whose callback writes into it, so it outlives the form.
    std::optional<RoadmapSubmission> posted;
    RoadmapSubmitDialog form(RoadmapItemType::feature, [&](RoadmapSubmission s) { posted = std::move(s); }, nullptr);
    form.resize(600, 900);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    processEvents();
    // The fields are read by index below, so their number is settled first.
    ASSERT_EQ(form.bodyFields().size(), 3);
    form.titleField()->setFocus();
    // Focus given to the field must arrive at its inner editor, which is where the keys are sent.
    ASSERT_TRUE(form.titleField()->editor()->hasFocus());
    QTest::keyClicks(form.titleField()->editor(), QStringLiteral("  Rename shortcut "));
    // A title alone is not enough while the required answers are blank.
    EXPECT_FALSE(form.canPost());
    QTest::keyClick(form.titleField()->editor(), Qt::Key_Tab);
    QPlainTextEdit *problem = form.bodyFields().at(0)->editor();
    EXPECT_TRUE(problem->hasFocus());
    QTest::keyClicks(problem, QStringLiteral("one"));
    QTest::keyClick(problem, Qt::Key_Return);
    QTest::keyClicks(problem, QStringLiteral("two"));
    EXPECT_EQ(form.bodyFields().at(0)->controller()->text(), QStringLiteral("one\ntwo"));
    // The first answer is filled in, but the second is required as well.
    EXPECT_FALSE(form.canPost());
    form.bodyFields().at(1)->controller()->setText(QStringLiteral("a key"));
    // The third field is still empty, so it is optional.
    EXPECT_TRUE(form.canPost());
    EXPECT_TRUE(form.postButton()->isEnabled());
    form.postButton()->click();
    ASSERT_TRUE(posted);
    // The typed spaces around the title are gone. The description holds one heading for each
    // answered field, with a blank line between sections, and the untouched third field leaves no
    // heading.
    EXPECT_EQ(posted->title, QStringLiteral("Rename shortcut"));
    EXPECT_EQ(posted->description, QStringLiteral("### Problem\none\ntwo\n\n### Proposed solution\na key"));
}

// Staff move a card to Planned without the mouse: Enter opens the card, Tab
// reaches "Add to To Do" in the staff bar, Space presses it.
TEST(RoadmapBoardWidgetsTest, StaffMoveACardToPlannedFromTheKeyboard)
{
    RoadmapWorld world;
    world.store.put("Users/dev", {{"userRole", "dev"}});
    world.store.put(feedbackItemPath("i1"), world.itemDocument("author"));
    RoadmapClient dev(world.store, testUser("dev", UserRole::dev), &world.files);
    FeedbackView view(dev.controller.get());
    view.resize(1200, 800);
    view.show();
    QApplication::setActiveWindow(&view);
    runTask(dev->watchItems());
    world.settle();
    processEvents();
    // The store holds a single item, so the first card found is the right one.
    auto *card = view.findChild<RoadmapItemCardWidget *>();
    ASSERT_NE(card, nullptr);
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    world.settle();
    processEvents();
    auto *back = view.findChild<OrvaneToolbarBackButton *>();
    ASSERT_NE(back, nullptr);
    QWidget *toDo = nullptr;
    // The button is looked for among the tab stops and not with findChild, which would also find
    // one that Tab cannot reach.
    for (QWidget *stop : walkTabRound(back, true, {}, [] { processEvents(); })) {
        if (stop->objectName() == QStringLiteral("RoadmapStaffAction:Add to To Do"))
            toDo = stop;
    }
    ASSERT_NE(toDo, nullptr);
    toDo->setFocus();
    QTest::keyClick(toDo, Qt::Key_Space);
    // Read from the store, so the key press must have gone through the controller and been
    // written. The action labelled "To Do" stores the status "planned".
    ASSERT_TRUE(pumpUntil([&] {
        world.settle();
        const std::optional<QVariantMap> item = world.store.read(feedbackItemPath("i1"));
        return item && item->value("status") == QStringLiteral("planned");
    }));
}
