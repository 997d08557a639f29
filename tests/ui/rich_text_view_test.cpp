#include "app/core/after_frame.h"
#include "app/ui/orvane_rich_text_view.h"

#include <QApplication>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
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
