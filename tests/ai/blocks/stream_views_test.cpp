/*
 * Tests the parts that draw a reply while it streams: text typed out frame by frame, views kept
 * until their key changes, labels that remember their measured text, and a to-do card that paints
 * many steps in few widgets. The typing runs on a fake clock, so the tests step it in 16 ms frames
 * instead of waiting. For kept views, a counter or a returned number tells how many were made, and
 * pointers tell whether an old one survived. The label tests make the same changes to a plain
 * QLabel and expect the same result.
 */
#include "app/ai/blocks/ai_measured_label.h"
#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/ai/blocks/ai_sealed_activity_host_widget.h"
#include "app/ai/blocks/ai_status_step_rows_widget.h"
#include "app/ai/blocks/ai_status_steps_widget.h"
#include "app/ai/blocks/ai_stream_reveal_text_widget.h"
#include "app/ai/blocks/ai_stream_keyed_column_widget.h"
#include "app/ai/blocks/ai_stream_subtree_cache_widget.h"
#include "tests/fixtures/fake_clock.h"

#include <QImage>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QPointer>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QString revealTestText(int length) { return QString(length, QLatin1Char('a')); }

// The label the default view shows: what the user sees of the text.
QString revealShown(const AiStreamRevealTextWidget &widget)
{
    // The placeholder keeps a view of another type from passing for a label with an empty text.
    auto *label = qobject_cast<QLabel *>(widget.view());
    return label ? label->text() : QStringLiteral("<no label>");
}

// A maker that counts its calls and names each view it makes.
struct CountingMaker {
    int made = 0;
    // The lambda points back at this struct, so the counter has to outlive the use of the maker.
    // The label shows the number of the call: a view reading 2 is the second one made. It belongs
    // to the parent handed in.
    std::function<QWidget *(QWidget *)> maker()
    {
        return [this](QWidget *parent) {
            auto *label = new QLabel(parent);
            label->setText(QString::number(++made));
            return label;
        };
    }
};

} // namespace

TEST(StreamRevealTextTest, FirstFrameHoldsBackTheLast96Characters)
{
    // Declared before the widgets, so that it is in place when they start ticking and is destroyed
    // after them.
    test::FakeClock clock;
    // 100 - 96 leaves 4 characters and 500 - 96 leaves 404. A text of 96 characters or fewer
    // starts out empty. With the reveal off, the same 100 characters show at once.
    struct Case {
        int length;
        bool reveal;
        int firstShown;
    } cases[] = {{100, true, 4}, {96, true, 0}, {40, true, 0}, {500, true, 404}, {100, false, 100}};
    for (const Case &c : cases) {
        AiStreamRevealTextWidget widget(revealTestText(c.length), c.reveal, false);
        EXPECT_EQ(widget.visibleText().size(), c.firstShown) << c.length << " reveal " << c.reveal;
        EXPECT_EQ(revealShown(widget).size(), c.firstShown) << c.length;
        // The ticker runs exactly while something is hidden, so the row without reveal must not
        // tick.
        EXPECT_EQ(widget.isTicking(), c.firstShown != c.length) << c.length;
    }
}

TEST(StreamRevealTextTest, EachFrameShowsAFractionOfWhatIsHiddenAndStopsAtTheTarget)
{
    test::FakeClock clock;
    AiStreamRevealTextWidget widget(revealTestText(100), true, false);
    ASSERT_EQ(widget.visibleText().size(), 4);
    // 96 hidden, one 16 ms frame: ceil(96 x 16 / 160) = 10 more.
    clock.advance(16);
    EXPECT_EQ(widget.visibleText().size(), 14);
    // 86 hidden: ceil(8.6) = 9.
    clock.advance(16);
    EXPECT_EQ(widget.visibleText().size(), 23);
    // 77 characters are still hidden. At two or more a frame they take at most 39 frames, so 200
    // are plenty.
    clock.advance(16 * 200);
    EXPECT_EQ(widget.visibleText(), widget.text());
    EXPECT_EQ(revealShown(widget), widget.text());
    EXPECT_FALSE(widget.isTicking());

    // Three more characters: at least two a frame, never past the target.
    widget.setTarget(revealTestText(103), true, false);
    EXPECT_TRUE(widget.isTicking());
    // The fraction alone would give ceil(3 x 16 / 160) = 1; the minimum raises it to 2, so 102 are
    // shown. One is then left, and the next step of 2 is cut to 1 by the target.
    clock.advance(16);
    EXPECT_EQ(widget.visibleText().size(), 102);
    clock.advance(16);
    EXPECT_EQ(widget.visibleText().size(), 103);
    EXPECT_FALSE(widget.isTicking());
}

TEST(StreamRevealTextTest, ARewrittenTargetRestartsFromTheSharedPrefixOrJumpsWhenAsked)
{
    test::FakeClock clock;
    const QString first = QStringLiteral("The header now sticks to the top of the page.");
    const QString rewritten = QStringLiteral("The header now scrolls away with the page content below it.");
    for (bool showAll : {false, true}) {
        AiStreamRevealTextWidget widget(first, true, showAll);
        // The sentence has 45 characters, so all of it is held back at first. At two or more a
        // frame it is complete after 23 frames at most, well within these 50.
        clock.advance(16 * 50);
        ASSERT_EQ(widget.visibleText(), first);
        widget.setTarget(rewritten, true, showAll);
        clock.advance(16);
        if (showAll) {
            EXPECT_EQ(widget.visibleText(), rewritten);
        } else {
            // "The header now s" is shared; the rest is typed out again.
            EXPECT_TRUE(rewritten.startsWith(widget.visibleText()));
            // The shared start is 16 characters long and the new text 59, which leaves 43 hidden.
            // One frame adds ceil(4.3) = 5, about 21 in all. The bounds ask just for some progress
            // past the shared part and for an unfinished text.
            EXPECT_GT(widget.visibleText().size(), 16);
            EXPECT_LT(widget.visibleText().size(), rewritten.size());
        }
    }
}

TEST(StreamRevealTextTest, SwitchingRevealOffShowsEverythingAndStopsTheTicker)
{
    test::FakeClock clock;
    AiStreamRevealTextWidget widget(revealTestText(300), true, false);
    ASSERT_TRUE(widget.isTicking());
    // The text grows and the reveal ends in the same call. Before it 300 - 96 = 204 characters
    // were shown; afterwards all 320 are, without the clock moving.
    widget.setTarget(revealTestText(320), false, false);
    EXPECT_EQ(widget.visibleText().size(), 320);
    EXPECT_EQ(revealShown(widget).size(), 320);
    EXPECT_FALSE(widget.isTicking());
    // Asks the clock as well as the widget: a timer left running would still be counted here.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(StreamSubtreeCacheTest, RemakesTheSubtreeOnlyWhenTheFingerprintChanges)
{
    CountingMaker maker;
    AiStreamSubtreeCacheWidget cache;
    EXPECT_TRUE(cache.refresh(QStringLiteral("a"), maker.maker()));
    QWidget *first = cache.subtree();
    // With the same fingerprint refresh() returns false and leaves the maker uncalled, so the
    // count stays at 1.
    EXPECT_FALSE(cache.refresh(QStringLiteral("a"), maker.maker()));
    EXPECT_EQ(cache.subtree(), first);
    EXPECT_EQ(maker.made, 1);
    EXPECT_TRUE(cache.refresh(QStringLiteral("b"), maker.maker()));
    EXPECT_NE(cache.subtree(), nullptr);
    // The text is compared instead of the pointer: `first` may be deleted by now, and a new label
    // could stand at the same address. Reading 2 proves that it is the second view.
    EXPECT_EQ(qobject_cast<QLabel *>(cache.subtree())->text(), QStringLiteral("2"));
    // The replaced view is gone from the children and not just hidden, so old views do not pile
    // up.
    EXPECT_EQ(cache.findChildren<QLabel *>().size(), 1);
}

TEST(SealedActivityHostTest, KeepsTheSealedViewUntilItsKeyChangesOrItGoesLive)
{
    CountingMaker maker;
    // The constructor makes the first view. The refresh after it makes the second, although the
    // key is the same, because the activity is live.
    AiSealedActivityHostWidget host(QStringLiteral("k1"), true, maker.maker());
    host.refresh(QStringLiteral("k1"), true, maker.maker());
    EXPECT_EQ(maker.made, 2) << "a live activity is remade on every update";
    EXPECT_FALSE(host.isSealed());

    host.refresh(QStringLiteral("k1"), false, maker.maker());
    EXPECT_EQ(maker.made, 3) << "sealing makes the view once";
    QWidget *sealed = host.subtree();
    host.refresh(QStringLiteral("k1"), false, maker.maker());
    EXPECT_EQ(host.subtree(), sealed);
    EXPECT_EQ(maker.made, 3);

    host.refresh(QStringLiteral("k2"), false, maker.maker());
    EXPECT_EQ(maker.made, 4) << "a new seal key";

    // Live on and off again: the sealed view is made anew.
    host.refresh(QStringLiteral("k2"), true, maker.maker());
    host.refresh(QStringLiteral("k2"), false, maker.maker());
    // Two more views: one for going live, one for sealing again. The key k2 was sealed before, but
    // that view does not come back.
    EXPECT_EQ(maker.made, 6);
    EXPECT_EQ(host.findChildren<QLabel *>().size(), 1);
}

TEST(StreamKeyedColumnTest, KeepsTheViewsUpToTheFirstChangedEntry)
{
    using Entry = AiStreamKeyedColumnWidget::Entry;
    AiStreamKeyedColumnWidget column;
    // Returns how many views were made. Each label shows the key of its entry, so the loop below
    // can check that view i belongs to entry i.
    auto refresh = [&](const QList<Entry> &entries) {
        return column.refresh(entries,
                              [&](int index, QWidget *parent) { return new QLabel(entries.at(index).key, parent); });
    };
    // Guarded, so that a new view placed where a deleted one was never
    // passes for it.
    auto views = [&] {
        QList<QPointer<QWidget>> out;
        for (int i = 0; i < column.count(); ++i)
            out << QPointer<QWidget>(column.viewAt(i));
        return out;
    };
    EXPECT_EQ(refresh({{QStringLiteral("a"), 0, 0}, {QStringLiteral("b"), 0, 0}}), 2);
    const QList<QPointer<QWidget>> first = views();

    // Each step starts from the column the previous one left. `made` counts against that state,
    // while `keptFromFirst` counts the views that are still the objects of the very first refresh.
    // In the third step b becomes x at index 1: x is made and so is c after it, though c did not
    // change, which gives 2 made and leaves a as the one kept.
    struct Step {
        const char *what;
        QList<Entry> entries;
        int made;
        int keptFromFirst;
    } steps[] = {
        {"the same entries", {{QStringLiteral("a"), 0, 0}, {QStringLiteral("b"), 0, 0}}, 0, 2},
        {"one more at the end", {{QStringLiteral("a"), 0, 0}, {QStringLiteral("b"), 0, 0}, {QStringLiteral("c"), 0, 0}}, 1, 2},
        {"the middle one changed", {{QStringLiteral("a"), 0, 0}, {QStringLiteral("x"), 0, 0}, {QStringLiteral("c"), 0, 0}}, 2, 1},
        {"the first one's gap changed", {{QStringLiteral("a"), 10, 10}, {QStringLiteral("x"), 0, 0}}, 2, 0},
        {"fewer entries", {{QStringLiteral("a"), 10, 10}}, 0, 0},
    };
    // The fourth step changes only the gaps of a, yet a and x after it are both made again. The
    // last step makes nothing, but its a dates from the fourth step, so none is kept from the
    // first.
    for (const Step &step : steps) {
        EXPECT_EQ(refresh(step.entries), step.made) << step.what;
        ASSERT_EQ(column.count(), step.entries.size()) << step.what;
        int kept = 0;
        for (int i = 0; i < column.count(); ++i) {
            EXPECT_EQ(qobject_cast<QLabel *>(column.viewAt(i))->text(), step.entries.at(i).key) << step.what;
            kept += i < first.size() && first.at(i) && column.viewAt(i) == first.at(i).data() ? 1 : 0;
        }
        EXPECT_EQ(kept, step.keptFromFirst) << step.what;
        // Views that were dropped or replaced must be gone from the column by the time refresh()
        // returns.
        EXPECT_EQ(column.findChildren<QLabel *>().size(), step.entries.size()) << step.what;
    }
    // Views and gaps stand in the entries' order: 10 + view + 10.
    EXPECT_EQ(column.layout()->count(), 3);
}

// The remembered heights are the label's own: they follow its text, font and
// width as a plain label's do.
TEST(MeasuredLabelTest, HeightsFollowTheTextFontAndWidth)
{
    AiMeasuredLabel measured;
    QLabel plain;
    // The cast gives both entries of the list the same pointer type; without it the list would mix
    // two types and not compile.
    for (QLabel *label : {static_cast<QLabel *>(&measured), &plain}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    // Sends one change to both labels, so that a difference in height can come only from how they
    // measure.
    auto both = [&](auto change) {
        change(measured);
        change(plain);
    };
    const QString shortText = QStringLiteral("A short line.");
    const QString longText = QString(QStringLiteral("a word that wraps ")).repeated(40);
    both([&](QLabel &label) { label.setText(shortText); });
    const int shortHeight = measured.heightForWidth(200);
    EXPECT_EQ(shortHeight, plain.heightForWidth(200));

    both([&](QLabel &label) { label.setText(longText); });
    // 200 is asked three times and 90 twice, with other widths in between. A height remembered
    // under the wrong width would differ from that of the plain label.
    for (int width : {200, 90, 200, 400, 90, 200})
        EXPECT_EQ(measured.heightForWidth(width), plain.heightForWidth(width)) << "width " << width;
    // Guards against the height of the short text outliving the change of text at the same width.
    EXPECT_GT(measured.heightForWidth(200), shortHeight);

    both([&](QLabel &label) {
        QFont font = label.font();
        // pixelSize() is -1 for a font whose size was set in points, so doubling it would be
        // meaningless; a fixed size is used then.
        font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() * 2 : 28);
        label.setFont(font);
    });
    EXPECT_EQ(measured.heightForWidth(200), plain.heightForWidth(200));

    // Margins change neither the text nor the font nor the width asked for, and still the
    // remembered heights have to follow.
    both([&](QLabel &label) { label.setContentsMargins(0, 20, 0, 20); });
    EXPECT_EQ(measured.heightForWidth(200), plain.heightForWidth(200));
}

// A label whose text can be selected keeps its shaped text between paints,
// and paints exactly what a plain label paints, its selection included.
TEST(MeasuredLabelTest, ASelectableLabelKeepsItsShapedTextAndPaintsAsAPlainLabel)
{
    AiMeasuredLabel measured;
    QLabel plain;
    // The line break splits the text into two blocks, which cached() insists on, and the repeated
    // words make the second one wrap.
    const QString text = QStringLiteral("First line of a thought\nthat wraps ") + QString(QStringLiteral("word ")).repeated(30);
    for (QLabel *label : {static_cast<QLabel *>(&measured), &plain}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setText(text);
        // The height is taken after wrapping and text are set, and both labels get the same width,
        // so the two pictures can be compared pixel by pixel.
        label->resize(220, label->heightForWidth(220));
    }
    const auto painted = [](QLabel &label) {
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label.render(&image);
        return image;
    };
    const auto cached = [&measured] {
        const QTextDocument *document = measured.findChild<QTextDocument *>();
        // Without this check a missing document would crash the loop, and an empty one would pass
        // it without a single block being looked at.
        if (!document || document->blockCount() < 2)
            return false;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (!block.layout() || !block.layout()->cacheEnabled())
                return false;
        }
        return true;
    };
    // Painting comes before the first call of cached(), which looks at what a paint has left
    // behind.
    EXPECT_EQ(painted(measured), painted(plain));
    EXPECT_TRUE(cached());
    // A selection paints over the kept text as over the label's own.
    measured.setSelection(6, 20);
    // From position 6, 20 characters cover "line of a thought", the line break and "th", so the
    // selection runs across two blocks.
    plain.setSelection(6, 20);
    EXPECT_EQ(painted(measured), painted(plain));
    EXPECT_EQ(measured.selectedText(), plain.selectedText());
    // A new text brings new blocks, which keep theirs too.
    for (QLabel *label : {static_cast<QLabel *>(&measured), &plain})
        label->setText(text + QStringLiteral("\nand one line more"));
    EXPECT_EQ(painted(measured), painted(plain));
    EXPECT_TRUE(cached());
}

// A run makes hundreds of steps: the to-do card paints them in one widget
// instead of making a widget (or a label) per step.
TEST(StatusStepsBlockTest, AThousandStepsAreAFewWidgets)
{
    QList<AiStatusStep> steps;
    for (int i = 0; i < 1000; ++i)
        steps << AiStatusStep{QStringLiteral("Read file %1").arg(i), false, true, false};
    steps << AiStatusStep{QStringLiteral("Write the form"), true, false, false};
    steps << AiStatusStep{QStringLiteral("Style it"), false, false, false};
    QWidget parent;
    // The factory returns a plain QWidget, and the cast below tells which card it built. `parent`
    // owns the card, so the test does not delete it.
    QWidget *block = AiMessageBlockFactory::standard().statusSteps(steps, true, &parent);
    auto *card = qobject_cast<AiStatusStepsWidget *>(block);
    ASSERT_NE(card, nullptr);
    const QList<AiStatusStepRowsWidget::ShownRow> rows = card->rows()->shownRows();
    // 1000 steps read plus the two after them. Stopping here on a wrong count keeps the lookups at
    // 999 and 1000 in range.
    ASSERT_EQ(rows.size(), 1002);
    EXPECT_EQ(rows.at(999).text, QStringLiteral("Read file 999"));
    EXPECT_EQ(rows.at(1000).text, QStringLiteral("Write the form"));
    // The bound is loose on purpose: what matters is that the number of widgets does not grow with
    // the 1002 rows.
    EXPECT_LT(block->findChildren<QWidget *>().size(), 20);
    // The only live widget among the rows is the active step's busy mark.
    EXPECT_EQ(card->rows()->busyMarkCount(), 1);
}

// The stream slot shows whatever it holds, so a reply with a status line but
// no steps yet must be given nothing to show, not a card that hid itself.
TEST(StatusStepsBlockTest, NoStepsMakeNoCardInAShownSlot)
{
    QWidget slot;
    auto *layout = new QVBoxLayout(&slot);
    // Even without steps a widget comes back, because the slot needs something to put into its
    // layout.
    QWidget *block = AiMessageBlockFactory::standard().statusSteps({}, true, &slot);
    layout->addWidget(block);
    // Stands for the slot showing what it holds. A card that had merely hidden itself would become
    // visible again here.
    block->show();
    slot.show();
    EXPECT_EQ(qobject_cast<AiStatusStepsWidget *>(block), nullptr);
    // A plain widget without a layout has an invalid size hint with a height of -1. In that case
    // the real height is checked instead, and either way the result has to be 0.
    EXPECT_EQ(block->sizeHint().height() > 0 ? block->sizeHint().height() : block->height(), 0);
    EXPECT_TRUE(block->findChildren<QLabel *>().isEmpty());
}
