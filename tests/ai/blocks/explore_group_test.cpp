/*
 * Checks how a run of explore actions is folded into one header with lines below it, and how a
 * single line splits and draws its label. The group tests build a widget from a list of actions, a
 * live flag, a message id and a block id, then read its state back, some after clicks or key
 * presses on the header. The two ids form the key under which AiWorkLogExpansionStore remembers
 * whether the group is open, and a group reads that entry when it is built. The store is shared by
 * the whole process, so the fixture empties it around each test.
 */
#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_explore_group_widget.h"
#include "app/ai/blocks/ai_explore_line_widget.h"
#include "app/ai/blocks/ai_tap_row_widget.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_shimmer.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/port_fakes.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Leaves the duration and the target unset unless they are given, so an action without a time
// differs from one that took 0 ms. The first header case below holds both kinds.
AiExploreActivity exploreGroupAction(AiExploreKind kind, const QString &label, std::optional<qint64> durationMs = {},
                                     std::optional<QString> target = {})
{
    AiExploreActivity explore;
    explore.kind = kind;
    explore.label = label;
    explore.durationMs = durationMs;
    explore.target = std::move(target);
    return explore;
}

// Stands where the transcript list would: takes the notification and counts it.
class LayoutChangeCatcher : public QWidget {
public:
    int notifications = 0;

protected:
    // Returning true without calling the base class ends the handling here, so one notification
    // raises the counter by exactly one. Other events must still reach QWidget::event, or the
    // window would not lay out, paint or pass on focus.
    bool event(QEvent *event) override
    {
        if (event->type() == AiChatUserLayoutChangeNotification::eventType()) {
            ++notifications;
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

// A shown host, so that clicks land on laid-out widgets.
struct ExploreGroupHost {
    // The window is held by value and is the parent of the group, so the group is deleted together
    // with the host. The pointer below owns nothing and is valid just as long as the host lives.
    LayoutChangeCatcher window;
    AiExploreGroupWidget *group = nullptr;

    ExploreGroupHost(const QList<AiExploreActivity> &explores, bool live, const QString &messageId,
                     const QString &blockId)
    {
        auto *layout = new QVBoxLayout(&window);
        group = new AiExploreGroupWidget(explores, live, messageId, blockId, &window);
        layout->addWidget(group);
        window.resize(420, 400);
        window.show();
    }

    // Needs a group with at least one action, because headerRow() is null for an empty group and
    // its rect is read here.
    void clickHeader() const
    {
        QWidget *header = group->headerRow();
        QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    }
};

class ExploreGroupTest : public ::testing::Test {
protected:
    // Several tests use the key "m1::slot", so an entry left behind by one would make a group in
    // the next start open. Clearing before and after also keeps entries apart from other suites in
    // the same process.
    void SetUp() override { AiWorkLogExpansionStore::instance().clear(); }
    void TearDown() override { AiWorkLogExpansionStore::instance().clear(); }

    test::FakeClock clock;
    test::ScopedPort<AiIdePort, test::RecordingAiIdePort> ide;
};

} // namespace

TEST_F(ExploreGroupTest, HeaderCountsTheFamiliesInOrderAndAddsTheTime)
{
    struct Case {
        const char *name;
        QList<AiExploreActivity> explores;
        bool live;
        QString header;
    };
    // Related kinds share one counter: a search and a glob give "2 searches", a web search and a
    // browse give "2 web". Times are added up before they are cut to whole seconds: 1200 + 800 +
    // 500 + 0 = 2500 ms shows as "2s", while 300 + 300 + 399 = 999 ms shows nothing. From a minute
    // on both units appear, so 65000 ms becomes "1m 5s".
    const Case cases[] = {
        {"reads and searches",
         {exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read a.dart"), 1200),
          exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read b.dart"), 800),
          exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read c.dart"), 500),
          exploreGroupAction(AiExploreKind::search, QStringLiteral("Grepped x in lib"), 0),
          exploreGroupAction(AiExploreKind::glob, QStringLiteral("Globbed *.dart"))},
         false,
         QStringLiteral("Explored 3 files, 2 searches · 2s")},
        {"live web",
         {exploreGroupAction(AiExploreKind::webSearch, QStringLiteral("Searched web flutter")),
          exploreGroupAction(AiExploreKind::browse, QStringLiteral("Browsed docs"))},
         true,
         QStringLiteral("Exploring 2 web")},
        // Listed in family order whatever order they ran in; under a second
        // of work shows no time.
        {"every other family",
         {exploreGroupAction(AiExploreKind::generateImage, QStringLiteral("Image"), 300),
          exploreGroupAction(AiExploreKind::fetch, QStringLiteral("Fetched page a"), 300),
          exploreGroupAction(AiExploreKind::structureMap, QStringLiteral("Mapped")),
          exploreGroupAction(AiExploreKind::submit, QStringLiteral("Submitted")),
          exploreGroupAction(AiExploreKind::fetch, QStringLiteral("Fetched page b")),
          exploreGroupAction(AiExploreKind::task, QStringLiteral("Task")),
          exploreGroupAction(AiExploreKind::generateImage, QStringLiteral("Image")),
          exploreGroupAction(AiExploreKind::semanticSearch, QStringLiteral("Semantic search y"), 399),
          exploreGroupAction(AiExploreKind::generateImage, QStringLiteral("Image"))},
         false,
         QStringLiteral("Explored 1 search, 1 map, 2 fetches, 1 task, 1 submit, 3 images")},
        {"one read of a minute",
         {exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read a.dart"), 65'000)},
         false,
         QStringLiteral("Explored 1 file · 1m 5s")},
    };
    for (const Case &c : cases) {
        // The label is checked twice, once from the static function and once from a built widget,
        // so a widget that composed its header in some other way would fail here. No group is
        // toggled in this loop, so the shared key leaves nothing in the store.
        EXPECT_EQ(AiExploreGroupWidget::_headerLabel(c.explores, c.live), c.header) << c.name;
        AiExploreGroupWidget group(c.explores, c.live, QStringLiteral("m1"), QStringLiteral("slot"));
        EXPECT_EQ(group.headerText(), c.header) << c.name;
        EXPECT_EQ(group.isHeaderShimmering(), c.live) << c.name;
    }
}

TEST_F(ExploreGroupTest, LiveGroupShimmersItsHeaderAndOnlyItsLastLine)
{
    const QList<AiExploreActivity> web{
        exploreGroupAction(AiExploreKind::webSearch, QStringLiteral("Searched web flutter layout")),
        exploreGroupAction(AiExploreKind::browse, QStringLiteral("Browsed https://docs.example.com"), {},
                           QStringLiteral("https://docs.example.com"))};
    // A live group does not open by itself.
    AiExploreGroupWidget closed(web, true, QStringLiteral("m1"), QStringLiteral("slot"));
    // The store is still empty here, so this is the default state: closed, with no line widgets
    // built, while the header already shimmers because the group is live.
    EXPECT_FALSE(closed.isExpanded());
    EXPECT_TRUE(closed.lines().isEmpty());
    ASSERT_NE(closed.headerRow()->findChild<OrvaneShimmerText *>(), nullptr);

    // Has to come before the groups in the loop are built, since they take their open state from
    // this entry during construction. They are never clicked.
    AiWorkLogExpansionStore::instance().setExpanded(QStringLiteral("m1::slot"), true);
    for (bool live : {true, false}) {
        AiExploreGroupWidget group(web, live, QStringLiteral("m1"), QStringLiteral("slot"));
        ASSERT_TRUE(group.isExpanded());
        ASSERT_EQ(group.lines().size(), 2);
        // The first line stays still in both rounds. The last one follows the live flag, so a
        // finished group has no shimmer left in its header or its lines.
        EXPECT_FALSE(group.lines().at(0)->isShimmering()) << live;
        EXPECT_EQ(group.lines().at(1)->isShimmering(), live);
        EXPECT_EQ(group.lines().at(1)->findChild<OrvaneShimmer *>() != nullptr, live);
        EXPECT_EQ(group.headerRow()->findChild<OrvaneShimmerText *>() != nullptr, live);
    }
}

TEST_F(ExploreGroupTest, HeaderTapTogglesRemembersAndTellsTheTranscript)
{
    const QList<AiExploreActivity> reads{exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read a.dart")),
                                         exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read b.dart")),
                                         exploreGroupAction(AiExploreKind::search, QStringLiteral("Grepped x in lib"))};
    ExploreGroupHost host(reads, false, QStringLiteral("m1"), QStringLiteral("explore-group:0:explore:a.dart:file:0"));
    // The key is the message id, "::" and the block id as it stands; the single colons inside the
    // block id are kept.
    const QString key = QStringLiteral("m1::explore-group:0:explore:a.dart:file:0");
    ASSERT_EQ(host.group->storeKey(), key);
    EXPECT_FALSE(host.group->isExpanded());
    EXPECT_EQ(host.group->chevronIconName(), QStringLiteral("chevron_right"));
    EXPECT_EQ(host.group->headerRow()->cursor().shape(), Qt::PointingHandCursor);

    host.clickHeader();
    EXPECT_TRUE(host.group->isExpanded());
    EXPECT_EQ(host.group->chevronIconName(), QStringLiteral("expand_more"));
    // The lines exist from the moment the group opens, one for each action and in the order given,
    // so index 2 is the search.
    ASSERT_EQ(host.group->lines().size(), 3);
    EXPECT_EQ(host.group->lines().at(2)->text(), QStringLiteral("Grepped x in lib"));
    // The stored value is optional, and an empty optional equals neither true nor false. This
    // comparison therefore also proves that an entry exists.
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(key), true);
    EXPECT_EQ(host.window.notifications, 1);

    // The sealed reply's view of the same slot mounts as the user left it.
    AiExploreGroupWidget remounted(reads, false, QStringLiteral("m1"), QStringLiteral("explore-group:0:explore:a.dart:file:0"));
    // No click was made on this second widget. It shares the key with the first, so it finds the
    // true stored by the click above.
    EXPECT_TRUE(remounted.isExpanded());

    host.clickHeader();
    EXPECT_FALSE(host.group->isExpanded());
    // Closing removes the lines from the group instead of keeping hidden ones, so pointers taken
    // from lines() must not be used after a toggle.
    EXPECT_TRUE(host.group->lines().isEmpty());
    // Closing stores an explicit false and does not erase the entry, which keeps "closed by the
    // user" apart from "never touched".
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(key), false);
    EXPECT_EQ(host.window.notifications, 2);
}

// The header is reached with Tab, shows the ring, and Return or Space
// toggles it as a click does.
TEST_F(ExploreGroupTest, HeaderIsATabStopThatReturnAndSpaceToggle)
{
    LayoutChangeCatcher window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"), &window);
    layout->addWidget(before);
    auto *group = new AiExploreGroupWidget({exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read a.dart"))},
                                           false, QStringLiteral("m1"), QStringLiteral("slot"), &window);
    layout->addWidget(group);
    window.resize(420, 300);
    window.show();
    // Qt reports a focus widget just for the active window, so activation has to succeed before
    // the focus checks mean anything.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus starts on the button, which was created before the group. One Tab must then land on
    // the header, with no other stop between them.
    before->setFocus(Qt::OtherFocusReason);

    QTest::keyClick(before, Qt::Key_Tab);
    QWidget *header = group->headerRow();
    ASSERT_EQ(QApplication::focusWidget(), header);
    EXPECT_TRUE(OrvaneFocusRing::isShownOn(header));
    // Each press starts from the state the previous one left: closed, Return opens, Space closes,
    // Enter on the keypad opens again. The group therefore ends open with its one line, after
    // three notifications.
    const struct {
        Qt::Key key;
        bool expanded;
    } presses[] = {{Qt::Key_Return, true}, {Qt::Key_Space, false}, {Qt::Key_Enter, true}};
    for (const auto &press : presses) {
        QTest::keyClick(header, press.key);
        EXPECT_EQ(group->isExpanded(), press.expanded) << press.key;
    }
    EXPECT_EQ(group->lines().size(), 1);
    EXPECT_EQ(window.notifications, 3);
}

// A message id of blanks counts as missing, even though the block id is good, so no key is formed.
// The open state then lives in the widget alone, and the window is still notified of the changed
// height.
TEST_F(ExploreGroupTest, GroupWithoutAKeyTogglesWithoutTouchingTheStore)
{
    ExploreGroupHost host({exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read a.dart"))}, false,
                          QStringLiteral("  "), QStringLiteral("slot"));
    EXPECT_FALSE(host.group->storeKey().has_value());
    host.clickHeader();
    EXPECT_TRUE(host.group->isExpanded());
    EXPECT_EQ(AiWorkLogExpansionStore::instance().size(), 0);
    EXPECT_EQ(host.window.notifications, 1);
}

TEST_F(ExploreGroupTest, EmptyGroupShowsNothing)
{
    // Both reasons to show something are present, a stored true and the live flag, yet without
    // actions neither may bring up a header. The zero height hint keeps the group from taking room
    // in a layout.
    AiWorkLogExpansionStore::instance().setExpanded(QStringLiteral("m1::slot"), true);
    ExploreGroupHost host({}, true, QStringLiteral("m1"), QStringLiteral("slot"));
    EXPECT_EQ(host.group->headerRow(), nullptr);
    EXPECT_TRUE(host.group->lines().isEmpty());
    EXPECT_TRUE(host.group->findChildren<QWidget *>().isEmpty());
    EXPECT_EQ(host.group->sizeHint().height(), 0);
}

TEST_F(ExploreGroupTest, SplitLabelCutsAfterTheFirstVerbItStartsWith)
{
    struct Case {
        QString label;
        QString verb;
        QString rest;
    };
    // Longer verbs win over shorter ones: "Searched web flutter docs" gives "Searched web" and
    // "flutter docs", where matching "Searched" first would leave "web flutter docs". The blank
    // after the verb belongs to neither part. The label is not trimmed first, so a leading blank
    // prevents a match.
    const Case cases[] = {
        {QStringLiteral("Searched web flutter docs"), QStringLiteral("Searched web"), QStringLiteral("flutter docs")},
        {QStringLiteral("Searched render"), QStringLiteral("Searched"), QStringLiteral("render")},
        {QStringLiteral("Fetched page https://a.dev"), QStringLiteral("Fetched page"), QStringLiteral("https://a.dev")},
        {QStringLiteral("Read lib/main.dart L1-40"), QStringLiteral("Read"), QStringLiteral("lib/main.dart L1-40")},
        {QStringLiteral("Semantic search auth flow"), QStringLiteral("Semantic search"), QStringLiteral("auth flow")},
        {QStringLiteral("Globbed lib/**/*.dart"), QStringLiteral("Globbed"), QStringLiteral("lib/**/*.dart")},
        // A verb needs its blank; anything else is all rest.
        {QStringLiteral("Globbed"), QString(), QStringLiteral("Globbed")},
        {QStringLiteral("Mapped wiring"), QString(), QStringLiteral("Mapped wiring")},
        {QStringLiteral(" Read a.dart"), QString(), QStringLiteral(" Read a.dart")},
    };
    for (const Case &c : cases) {
        const AiExploreLineWidget::LabelParts parts = AiExploreLineWidget::splitLabel(c.label);
        EXPECT_EQ(parts.verb, c.verb) << c.label.toStdString();
        EXPECT_EQ(parts.rest, c.rest) << c.label.toStdString();
    }
}

TEST_F(ExploreGroupTest, LineShowsVerbAndRestOnAtMostTwoLines)
{
    AiExploreLineWidget read(exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("Read lib/main.dart")), false);
    EXPECT_FALSE(read.isBlank());
    EXPECT_EQ(read.text(), QStringLiteral("Read lib/main.dart"));

    AiExploreLineWidget bare(exploreGroupAction(AiExploreKind::structureMap, QStringLiteral("Mapped the app")), false);
    EXPECT_EQ(bare.text(), QStringLiteral("Mapped the app"));

    // Outside text is drawn as written, never as markup.
    AiExploreLineWidget markup(exploreGroupAction(AiExploreKind::search, QStringLiteral("Grepped <b>x</b> in lib")), false);
    // Lines are broken to the width of the widget, so it is made wide enough for the label to stay
    // in one piece.
    markup.resize(600, 40);
    EXPECT_EQ(markup.shownLines(), QStringList{QStringLiteral("Grepped <b>x</b> in lib")});

    AiExploreLineWidget longLine(
        exploreGroupAction(AiExploreKind::webSearch, QStringLiteral("Searched web ") + QStringLiteral("word ").repeated(80)),
        false);
    // Eighty words cannot fit into two lines of 160 pixels, while the height leaves room for more
    // than two. The limit thus comes from the line count, and the cut shows as an ellipsis at the
    // end of the second line.
    longLine.resize(160, 200);
    const QStringList shown = longLine.shownLines();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(0).startsWith(QStringLiteral("Searched web")));
    EXPECT_TRUE(shown.at(1).endsWith(QChar(0x2026)));

    // The label and query hold just blanks, and the target is set but empty, so there is no text
    // to fall back on. Such a line has no tap area and stays still although it is built as live.
    AiExploreActivity blank = exploreGroupAction(AiExploreKind::fileRead, QStringLiteral("  "));
    blank.query = QStringLiteral(" ");
    blank.target = QString();
    AiExploreLineWidget nothing(blank, true);
    EXPECT_TRUE(nothing.isBlank());
    EXPECT_EQ(nothing.tapArea(), nullptr);
    EXPECT_FALSE(nothing.isShimmering());
}
