#include "app/ai/blocks/ai_chat_viewport_lazy_column_widget.h"
#include "app/ai/blocks/ai_chat_viewport_lazy_range_helper.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_scrollable.h"
#include "tests/fixtures/fake_clock.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

std::set<int> lazyRange(int first, int last)
{
    std::set<int> indices;
    for (int i = first; i <= last; ++i)
        indices.insert(i);
    return indices;
}

// A scroll area as the transcript list is one: rows stand in one content
// widget that a scroll moves, and the axis has a scroll position.
class LazyTestScrollArea : public QAbstractScrollArea {
public:
    LazyTestScrollArea()
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content = new QWidget(viewport());
        content->resize(400, 20000);
        scrollable = new OrvaneScrollable(this, nullptr);
        resize(400, 800);
        verticalScrollBar()->setRange(0, 19200);
        show();
    }

    OrvaneScrollPosition *position() const { return scrollable->position(); }

    QWidget *content;
    OrvaneScrollable *scrollable;

protected:
    void scrollContentsBy(int, int) override { content->move(0, -verticalScrollBar()->value()); }
};

// A column of `count` rows, each a plain box of `rowHeight`, with the
// activity feed's settings.
struct LazyTestColumn {
    AiChatViewportLazyColumnWidget *column;
    int made = 0;

    LazyTestColumn(QWidget *parent, int count, int rowHeight, double estimate, double spacing = 4)
    {
        AiChatViewportLazyColumnWidget::Settings settings;
        settings.spacing = spacing;
        column = new AiChatViewportLazyColumnWidget(settings, parent);
        column->setItems(
            count, [](int i) { return QString::number(i); },
            [this, rowHeight](QWidget *host, int) {
                ++made;
                auto *row = new QWidget(host);
                row->setFixedHeight(rowHeight);
                return row;
            },
            [](QWidget *, int) { return true; }, [estimate](int) { return estimate; });
    }

    std::set<int> built() const
    {
        std::set<int> indices;
        for (int i = 0; i < column->itemCount(); ++i) {
            if (column->viewAt(i))
                indices.insert(i);
        }
        return indices;
    }
};

void lazyFrames(int frames = 8)
{
    for (int i = 0; i < frames; ++i) {
        test::processEvents();
        AfterFrame::pump();
    }
}

} // namespace

TEST(LazyRangeHelperTest, BootWindowAndKeptSets)
{
    EXPECT_EQ(AiChatViewportLazyRangeHelper::bootIndices(0, 3, 8), std::set<int>{});
    EXPECT_EQ(AiChatViewportLazyRangeHelper::bootIndices(11, 3, 8), lazyRange(0, 10));
    std::set<int> twelve = lazyRange(0, 2);
    twelve.merge(lazyRange(4, 11));
    EXPECT_EQ(AiChatViewportLazyRangeHelper::bootIndices(12, 3, 8), twelve);

    // Rows of 100 four apart: row i spans 104 i to 104 i + 100.
    const QList<std::optional<double>> measured(10, 100.0);
    const auto none = [](int) { return 0.0; };
    using Pair = std::pair<int, int>;
    EXPECT_EQ(AiChatViewportLazyRangeHelper::indicesForWindow(measured, none, 10, 250, 150, 4), Pair(1, 2));
    EXPECT_EQ(AiChatViewportLazyRangeHelper::indicesForWindow(measured, none, 10, 5000, 1030, 4), Pair(9, 9));
    EXPECT_EQ(AiChatViewportLazyRangeHelper::indicesForWindow(measured, none, 10, -1240, -2000, 4), Pair(-2, -2));
    EXPECT_EQ(AiChatViewportLazyRangeHelper::indicesForWindow(measured, none, 0, 100, 0, 4), Pair(-2, -2));
    EXPECT_EQ(AiChatViewportLazyRangeHelper::indicesForWindow(measured, none, 10, 0, 100, 4), Pair(-2, -2));
    // Unmeasured rows take the fallback; a negative one counts 0, so row 2
    // spans 50 to 100 (not 45 to 95).
    const QList<std::optional<double>> unmeasured(3);
    EXPECT_EQ(AiChatViewportLazyRangeHelper::indicesForWindow(unmeasured, [](int i) { return i == 1 ? -5.0 : 50.0; },
                                                              3, 99, 96, 0),
              Pair(2, 2));

    const std::set<int> current = lazyRange(0, 4);
    const std::set<int> window = lazyRange(8, 9);
    EXPECT_EQ(AiChatViewportLazyRangeHelper::mountedForWindow(current, true, window), current);
    EXPECT_EQ(AiChatViewportLazyRangeHelper::mountedForWindow(current, false, window), window);
    EXPECT_EQ(AiChatViewportLazyRangeHelper::mountedForWindow({}, true, window), window);
}

TEST(LazyColumnTest, BeforeAnyMeasurementTheFirstThreeAndLastEightAreBuilt)
{
    LazyTestScrollArea area;
    for (int count : {12, 11}) {
        LazyTestColumn rows(area.content, count, 20, 20);
        std::set<int> expected = lazyRange(0, count - 1);
        if (count == 12)
            expected.erase(3);
        EXPECT_EQ(rows.built(), expected) << count << " rows";
        EXPECT_EQ(rows.column->mountedIndices(), expected) << count << " rows";
        EXPECT_FALSE(rows.column->isResolved());
        delete rows.column;
    }
}

// The window reaches 960 pixels beyond each edge of an 800-pixel viewport.
TEST(LazyColumnTest, OnlyRowsWithinTheOverscanOfTheViewportAreBuilt)
{
    struct Case {
        int columnTop;
        std::set<int> built;
    } cases[] = {
        {3000, {}},            // the window ends 1,240 pixels above the column
        {1700, {0}},           // it ends 60 pixels into the first row
        {0, lazyRange(0, 16)}, // row 16 starts at 1,664; row 17 at 1,768
    };
    for (const Case &c : cases) {
        LazyTestScrollArea area;
        LazyTestColumn rows(area.content, 40, 100, 100);
        rows.column->setGeometry(0, c.columnTop, 400, rows.column->heightForWidth(400));
        rows.column->show();
        lazyFrames();
        EXPECT_TRUE(rows.column->isResolved()) << c.columnTop;
        EXPECT_EQ(rows.column->mountedIndices(), c.built) << c.columnTop;
        EXPECT_EQ(rows.built(), c.built) << c.columnTop;
        // Rows not built stand in with their estimate: the height stays.
        EXPECT_EQ(rows.column->heightForWidth(400), 40 * 100 + 39 * 4) << c.columnTop;
    }
}

// Rows in view are built at once; those only in the overscan a few a
// frame, so a reply whose rows all change does not build them in one frame.
TEST(LazyColumnTest, RowsBeyondTheViewportAreBuiltAFewAFrame)
{
    LazyTestScrollArea area;
    LazyTestColumn rows(area.content, 40, 100, 100);
    rows.column->setGeometry(0, 0, 400, rows.column->heightForWidth(400));
    rows.column->show();
    const std::set<int> inView = lazyRange(0, 7); // row 7 spans 728 to 828
    bool sawInView = false;
    std::set<int> before = rows.built();
    for (int frame = 0; frame < 20 && rows.built() != lazyRange(0, 16); ++frame) {
        // One frame at a time: the event loop would run the next ones too.
        AfterFrame::pump();
        const std::set<int> now = rows.built();
        int offscreenAdded = 0;
        for (const int index : now) {
            if (!before.count(index) && !inView.count(index))
                ++offscreenAdded;
        }
        EXPECT_LE(offscreenAdded, AiChatViewportLazyColumnWidget::kOffscreenBuildsPerFrame) << frame;
        if (!sawInView && std::includes(now.cbegin(), now.cend(), inView.cbegin(), inView.cend()))
            sawInView = true;
        before = now;
    }
    EXPECT_TRUE(sawInView);
    EXPECT_EQ(rows.built(), lazyRange(0, 16));
    EXPECT_GE(rows.made, 17);
}

TEST(LazyColumnTest, MeasuredRowsStandSpacingApartAndSmallChangesAreIgnored)
{
    QWidget parent;
    parent.resize(300, 2000);
    LazyTestColumn rows(&parent, 5, 100, 30);
    rows.column->resize(300, rows.column->heightForWidth(300));
    parent.show();
    lazyFrames();
    // Outside any scroll area every row is built.
    ASSERT_EQ(rows.built(), lazyRange(0, 4));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows.column->rowExtent(i), 100.0) << i;
        EXPECT_EQ(rows.column->slotTop(i), 104.0 * i) << i;
        EXPECT_EQ(rows.column->viewAt(i)->mapTo(rows.column, QPoint()).y(), 104 * i) << i;
    }
    EXPECT_EQ(rows.column->heightForWidth(300), 5 * 100 + 4 * 4);

    rows.column->_onChildExtent(0, 100.3);
    EXPECT_EQ(rows.column->rowExtent(0), 100.0);
    EXPECT_EQ(AfterFrame::pendingCount(), 0) << "no sync for less than half a pixel";
    rows.column->_onChildExtent(0, 100.6);
    EXPECT_EQ(rows.column->rowExtent(0), 100.6);
    EXPECT_EQ(rows.column->slotTop(1), 104.6);
    EXPECT_EQ(AfterFrame::pendingCount(), 1) << "a sync waits for the end of the frame";
    // Reports outside the rows or without a height are ignored.
    rows.column->_onChildExtent(9, 50);
    rows.column->_onChildExtent(1, 0);
    EXPECT_EQ(rows.column->rowExtent(1), 100.0);
    lazyFrames();
}

TEST(LazyColumnTest, ADragKeepsTheBuiltRowsUntilItEnds)
{
    test::FakeClock clock;
    LazyTestScrollArea area;
    LazyTestColumn rows(area.content, 40, 100, 100);
    rows.column->setGeometry(0, 0, 400, rows.column->heightForWidth(400));
    rows.column->show();
    lazyFrames();
    ASSERT_EQ(rows.built(), lazyRange(0, 16));
    QWidget *first = rows.column->viewAt(0);

    OrvaneScrollPosition *position = area.position();
    position->drag();
    position->dragUpdate(3000);
    ASSERT_EQ(position->pixels(), 3000.0);
    // A row grows mid-drag: it is measured, but nothing is built or dropped.
    first->setFixedHeight(150);
    lazyFrames();
    EXPECT_EQ(rows.column->rowExtent(0), 150.0);
    EXPECT_EQ(rows.built(), lazyRange(0, 16));

    position->dragEnd(0);
    lazyFrames();
    // The window now runs from 2,040 to 4,760 in the column: row 19 (2,026 to
    // 2,126) is the first in it, row 39 the last of the column.
    EXPECT_EQ(rows.built(), lazyRange(19, 39));
}

// A parent that hands over its rows again keeps the views whose key stays.
TEST(LazyColumnTest, RowsThatKeepTheirKeyKeepTheirViews)
{
    QWidget parent;
    parent.resize(300, 2000);
    AiChatViewportLazyColumnWidget::Settings settings;
    auto *column = new AiChatViewportLazyColumnWidget(settings, &parent);
    QStringList keys{QStringLiteral("a"), QStringLiteral("b")};
    int made = 0;
    int refreshed = 0;
    const auto give = [&] {
        column->setItems(
            int(keys.size()), [&](int i) { return keys.at(i); },
            [&](QWidget *host, int) {
                ++made;
                return new QWidget(host);
            },
            [&](QWidget *, int) {
                ++refreshed;
                return true;
            },
            [](int) { return 20.0; });
    };
    give();
    parent.show();
    lazyFrames();
    ASSERT_EQ(made, 2);
    QWidget *a = column->viewAt(0);
    QWidget *b = column->viewAt(1);

    keys << QStringLiteral("c");
    give();
    EXPECT_EQ(made, 3);
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(column->viewAt(0), a);
    EXPECT_EQ(column->viewAt(1), b);

    keys[1] = QStringLiteral("x");
    give();
    EXPECT_EQ(column->viewAt(0), a);
    EXPECT_NE(column->viewAt(1), b);
    EXPECT_EQ(made, 4);
}

namespace {

// What a settled column shows: each built row's key, place and height.
struct LazyShown {
    int index;
    QString key;
    QRect place;
    friend bool operator==(const LazyShown &, const LazyShown &) = default;
};

std::vector<LazyShown> lazyShown(const AiChatViewportLazyColumnWidget &column)
{
    std::vector<LazyShown> shown;
    for (int i = 0; i < column.itemCount(); ++i) {
        if (const QWidget *view = column.viewAt(i))
            shown.push_back({i, view->objectName(), QRect(view->mapTo(&column, QPoint()), view->size())});
    }
    return shown;
}

// Rows whose height follows their key, so a row made for another key
// changes the layout.
void lazyGiveKeyedRows(AiChatViewportLazyColumnWidget &column, const QStringList &keys, int &made)
{
    column.setItems(
        int(keys.size()), [&keys](int i) { return keys.at(i); },
        [&keys, &made](QWidget *host, int i) {
            ++made;
            auto *row = new QWidget(host);
            row->setObjectName(keys.at(i));
            row->setFixedHeight(60 + int(qHash(keys.at(i)) % 5) * 20);
            return row;
        },
        [](QWidget *, int) { return true; }, [](int) { return 100.0; });
}

} // namespace

// Rows that are slow to make are built one a pass once a pass has spent
// its share of the frame on them, the first always; the rest follow on the
// next frames until every row in view is built.
TEST(LazyColumnTest, SlowRowsAreBuiltOneAPassOnceThePassSpentItsShare)
{
    for (const qint64 rowMs : {qint64(0), AiChatViewportLazyColumnWidget::kBuildBudgetMs}) {
        SCOPED_TRACE(rowMs);
        test::FakeClock clock;
        LazyTestScrollArea area;
        auto *column = new AiChatViewportLazyColumnWidget(AiChatViewportLazyColumnWidget::Settings{}, area.content);
        QStringList keys;
        for (int i = 0; i < 12; ++i)
            keys << QStringLiteral("old%1").arg(i);
        int made = 0;
        const auto give = [&] {
            column->setItems(
                int(keys.size()), [&keys](int i) { return keys.at(i); },
                [&](QWidget *host, int) {
                    ++made;
                    clock.setNowMs(clock.nowMs() + rowMs);
                    auto *row = new QWidget(host);
                    row->setFixedHeight(60);
                    return row;
                },
                [](QWidget *, int) { return true; }, [](int) { return 60.0; });
        };
        give();
        column->setGeometry(0, 0, 400, column->heightForWidth(400));
        column->show();
        lazyFrames(30);

        for (QString &key : keys)
            key.replace(QStringLiteral("old"), QStringLiteral("new"));
        made = 0;
        give();
        const int most = rowMs > 0 ? 1 : AiChatViewportLazyColumnWidget::kInViewBuildsPerFrame;
        EXPECT_EQ(made, most);
        for (int frame = 0; frame < 30; ++frame) {
            const int before = made;
            AfterFrame::pump();
            EXPECT_LE(made - before, rowMs > 0 ? 1 : most + AiChatViewportLazyColumnWidget::kOffscreenBuildsPerFrame)
                << "frame " << frame;
            column->resize(400, column->heightForWidth(400));
        }
        lazyFrames(30);
        // Every row stands in view and is made again once.
        EXPECT_EQ(made, 12);
        for (int i = 0; i < column->itemCount(); ++i)
            EXPECT_NE(column->viewAt(i), nullptr) << "row " << i;
    }
}

// A parse that changes what the built rows show brings the rows in view up
// to date at once; once that took the pass's share of the frame, the rows
// beyond the view stand as boxes of their height and are made again as
// the column syncs, so a long log changed whole costs no more than a frame.
TEST(LazyColumnTest, RowsOutOfViewWaitOnceBringingRowsUpToDateSpentThePassesShare)
{
    for (const qint64 refreshMs : {qint64(0), AiChatViewportLazyColumnWidget::kBuildBudgetMs}) {
        SCOPED_TRACE(refreshMs);
        test::FakeClock clock;
        LazyTestScrollArea area;
        auto *column = new AiChatViewportLazyColumnWidget(AiChatViewportLazyColumnWidget::Settings{}, area.content);
        int made = 0;
        std::set<int> refreshed;
        const auto give = [&] {
            column->setItems(
                60, [](int i) { return QString::number(i); },
                [&](QWidget *host, int) {
                    ++made;
                    auto *row = new QWidget(host);
                    row->setFixedHeight(60);
                    return row;
                },
                [&](QWidget *, int i) {
                    refreshed.insert(i);
                    clock.setNowMs(clock.nowMs() + refreshMs);
                    return true;
                },
                [](int) { return 60.0; });
        };
        give();
        column->setGeometry(0, 0, 400, column->heightForWidth(400));
        column->show();
        lazyFrames(30);
        std::map<int, QWidget *> before;
        for (int i = 0; i < column->itemCount(); ++i) {
            if (QWidget *view = column->viewAt(i))
                before[i] = view;
        }
        ASSERT_GT(before.size(), size_t(20));
        std::set<int> inView;
        for (const auto &[index, view] : before) {
            const int top = view->mapTo(area.viewport(), QPoint()).y();
            if (top + view->height() >= 0 && top <= area.viewport()->height())
                inView.insert(index);
        }

        made = 0;
        refreshed.clear();
        give();
        int waiting = 0;
        for (const auto &[index, view] : before) {
            if (refreshMs == 0 || inView.count(index)) {
                EXPECT_TRUE(refreshed.count(index)) << "row " << index;
                EXPECT_EQ(column->viewAt(index), view) << "row " << index;
            } else if (!column->viewAt(index)) {
                EXPECT_FALSE(refreshed.count(index)) << "row " << index;
                ++waiting;
            }
        }
        EXPECT_EQ(made, 0);
        if (refreshMs > 0)
            EXPECT_GT(waiting, 10);
        else
            EXPECT_EQ(waiting, 0);

        // The waiting rows come back as new views, the same rows as before.
        lazyFrames(40);
        EXPECT_EQ(made, waiting);
        for (const auto &[index, view] : before)
            EXPECT_NE(column->viewAt(index), nullptr) << "row " << index;
    }
}

// A parse that hands the column new rows in view builds them a few a
// frame; once settled the column is the one built from those rows at once.
TEST(LazyColumnTest, NewRowsInViewAreBuiltAFewAFrameAndSettleAsIfBuiltAtOnce)
{
    for (const bool dragging : {false, true}) {
        test::FakeClock clock;
        LazyTestScrollArea area;
        AiChatViewportLazyColumnWidget::Settings settings;
        settings.spacing = 4;
        auto *column = new AiChatViewportLazyColumnWidget(settings, area.content);
        QStringList keys;
        for (int i = 0; i < 40; ++i)
            keys << QStringLiteral("old%1").arg(i);
        int made = 0;
        lazyGiveKeyedRows(*column, keys, made);
        column->setGeometry(0, 0, 400, column->heightForWidth(400));
        column->show();
        lazyFrames(30);
        if (dragging) {
            area.position()->drag();
            area.position()->dragUpdate(0);
            ASSERT_TRUE(area.position()->isScrolling());
        }

        // Every row from the third on is new, and some more come after.
        for (int i = 2; i < 40; ++i)
            keys[i] = QStringLiteral("new%1").arg(i);
        for (int i = 40; i < 46; ++i)
            keys << QStringLiteral("new%1").arg(i);
        made = 0;
        lazyGiveKeyedRows(*column, keys, made);
        EXPECT_LE(made, AiChatViewportLazyColumnWidget::kInViewBuildsPerFrame) << dragging;
        for (int frame = 0; frame < 40; ++frame) {
            const int before = made;
            AfterFrame::pump();
            EXPECT_LE(made - before,
                      AiChatViewportLazyColumnWidget::kInViewBuildsPerFrame
                          + AiChatViewportLazyColumnWidget::kOffscreenBuildsPerFrame)
                << dragging << " frame " << frame;
            column->resize(400, column->heightForWidth(400));
        }
        lazyFrames(30);
        // Every row the viewport shows is built, also mid-drag.
        for (int i = 0; i < column->itemCount() && column->slotTop(i) < 800; ++i)
            EXPECT_NE(column->viewAt(i), nullptr) << dragging << " row " << i;
        if (dragging) {
            area.position()->dragEnd(0);
            lazyFrames(30);
        }

        auto *eager = new AiChatViewportLazyColumnWidget(settings, area.content);
        int eagerMade = 0;
        lazyGiveKeyedRows(*eager, keys, eagerMade);
        eager->setGeometry(0, 0, 400, eager->heightForWidth(400));
        eager->show();
        for (int frame = 0; frame < 30; ++frame) {
            lazyFrames(1);
            eager->resize(400, eager->heightForWidth(400));
        }
        // Rows beyond the window keep what was last measured there, so only
        // the built rows are compared.
        EXPECT_GE(lazyShown(*column).size(), size_t(9));
        EXPECT_EQ(lazyShown(*column), lazyShown(*eager)) << dragging;
        delete eager;
        delete column;
    }
}
