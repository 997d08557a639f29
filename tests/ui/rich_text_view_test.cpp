#include "app/core/after_frame.h"
#include "app/ui/orvane_rich_text_view.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;

namespace {

// Views of prose in a scrolling column, as a long reply stands in the chat.
struct ProseColumn {
    QScrollArea window;
    std::vector<OrvaneRichTextView *> views;

    ProseColumn(int count, int width)
    {
        window.setWidgetResizable(true);
        window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < count; ++i) {
            auto *view = new OrvaneRichTextView;
            QTextCursor cursor(view->document());
            for (int line = 0; line < 20; ++line) {
                OrvaneRichTextView::insertText(
                    cursor, QStringLiteral("Paragraph %1 line %2 of a long reply, ").arg(i).arg(line).repeated(3),
                    QTextCharFormat());
                cursor.insertBlock();
            }
            layout->addWidget(view);
            views.push_back(view);
        }
        layout->addStretch(1);
        window.setWidget(column);
        window.resize(width, 300);
        window.show();
        QApplication::processEvents();
        settle();
    }

    int laidOutAtShownWidth() const
    {
        int count = 0;
        for (const OrvaneRichTextView *view : views)
            count += view->document()->textWidth() == view->width() ? 1 : 0;
        return count;
    }

    // Frames until every view is laid out at the width it is shown at.
    void settle() const
    {
        for (int frame = 0; frame < 1000 && laidOutAtShownWidth() < int(views.size()); ++frame) {
            AfterFrame::pump();
            QApplication::processEvents();
        }
    }
};

} // namespace

// A column of many views that changes width lays only some of them out again
// in the event of the change, the rest in later frames, and ends with each
// view as tall as in a column made at the new width.
TEST(RichTextViewTest, AColumnThatChangesWidthIsLaidOutAgainAStepAFrame)
{
    constexpr int kViews = 60;
    ProseColumn column(kViews, 520);
    ASSERT_EQ(column.laidOutAtShownWidth(), kViews);

    column.window.resize(320, 300);
    QApplication::processEvents();
    const int atOnce = column.laidOutAtShownWidth();
    EXPECT_GT(atOnce, 0);
    EXPECT_LT(atOnce, kViews);

    column.settle();
    EXPECT_EQ(column.laidOutAtShownWidth(), kViews);
    ProseColumn fresh(kViews, 320);
    for (int i = 0; i < kViews; ++i) {
        ASSERT_EQ(column.views[i]->width(), fresh.views[i]->width()) << i;
        EXPECT_EQ(column.views[i]->height(), fresh.views[i]->height()) << i;
    }
}

// A paint keeps the shaped text of the blocks it draws, so the next paint
// draws the same pixels without shaping them again; blocks out of the
// painted part keep nothing. A new width lays the text out anew and it is
// kept again from its next paint.
TEST(RichTextViewTest, ThePaintedBlocksKeepTheirShapedTextAndPaintTheSame)
{
    OrvaneRichTextView view;
    QTextCursor cursor(view.document());
    for (int line = 0; line < 40; ++line) {
        if (line > 0)
            cursor.insertBlock();
        OrvaneRichTextView::insertText(cursor, QStringLiteral("Line %1 of a reply that wraps, ").arg(line).repeated(3),
                                       QTextCharFormat());
    }
    view.resize(240, view.heightForWidth(240));
    const auto kept = [&view] {
        QList<bool> out;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            out << block.layout()->cacheEnabled();
        return out;
    };
    const auto paintTop = [&view] {
        QImage image(view.width(), 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.render(&image, QPoint(), QRegion(0, 0, view.width(), 60));
        return image;
    };
    const QImage first = paintTop();
    const QList<bool> afterFirst = kept();
    ASSERT_EQ(afterFirst.size(), 40);
    EXPECT_TRUE(afterFirst.first());
    EXPECT_FALSE(afterFirst.last());
    EXPECT_EQ(paintTop(), first);

    view.resize(180, view.heightForWidth(180));
    const QImage narrow = paintTop();
    EXPECT_EQ(paintTop(), narrow);
    EXPECT_TRUE(kept().first());
}
