/*
 * Shows one explore action as a line of at most two rows of text that opens its target on a tap
 * where that is possible. The label is split into a verb and a rest, the text view lays them out
 * and paints them, and a clickable area wraps the view, with a shimmer in between when asked for.
 * Measuring, painting and shownLines() share one cached layout, so they agree on where the text
 * breaks. A blank action builds no children at all.
 */
#include "app/ai/blocks/ai_explore_line_widget.h"

#include "app/ai/blocks/ai_explore_open_helper.h"
#include "app/core/spawn.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace orvane {
namespace {

constexpr int kExploreLineMaxLines = 2;

// The line's text: wrapped at the width, at most two lines with the last one
// cut by an ellipsis, and the part after the verb underlined when it opens
// something. Painted here because a label would either guess rich text from
// the agent's words or underline all of it.
class ExploreLineTextView final : public QWidget {
public:
    ExploreLineTextView(const AiExploreLineWidget::LabelParts &parts, bool underlineRest, const QFont &font,
                        const QColor &color)
        : m_font(font), m_color(color), m_underlineRest(underlineRest)
    {
        // A label without a known verb gets no leading blank.
        const QString gap = !parts.verb.isEmpty() && !parts.rest.isEmpty() ? QStringLiteral(" ") : QString();
        // Each newline becomes one blank, so the length and the offsets into the text stay the
        // same.
        m_text = QString(parts.verb + gap + parts.rest).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Counted back from the end, which holds with or without the gap: "Read main.cpp" has 13
        // characters and a rest of 8, so the rest starts at 5.
        m_restStart = int(m_text.size() - parts.rest.size());
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Lets the parent layout ask for the height at its actual width, since a narrow line needs
        // two rows.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setFont(m_font);
    }

    QString text() const { return m_text; }

    QStringList shownLines() const
    {
        QStringList lines;
        for (const Line &line : layoutFor(width()).lines)
            lines << line.text;
        return lines;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // At least one row, so the height never falls to zero.
        const int count = std::max<int>(1, int(layoutFor(width).lines.size()));
        return int(std::ceil(count * lineHeight()));
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(m_font);
        const int natural = int(std::ceil(fm.horizontalAdvance(m_text)));
        // Prefers the unwrapped width, but no more than about 60 average characters; longer text
        // wraps instead of pushing the parent wider.
        const int width = std::max(1, std::min(natural, int(std::ceil(fm.averageCharWidth() * 60))));
        return QSize(width, heightForWidth(width));
    }
    // A minimum width of 0 lets the line shrink with its parent, and the text then wraps or is
    // cut.
    QSize minimumSizeHint() const override { return QSize(0, int(std::ceil(lineHeight()))); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(m_color);
        // This refers to the cache itself, so nothing in the loop may call layoutFor with another
        // width.
        const Layout &layout = layoutFor(width());
        double y = 0;
        for (const Line &line : layout.lines) {
            drawRun(p, line, y);
            y += lineHeight();
        }
    }

private:
    struct Line {
        QString text;
        // Where the underlined part starts in this line's text.
        int restFrom = 0;
    };
    struct Layout {
        // No request matches -1, as layoutFor raises widths to at least 1, so the first call
        // always builds the layout.
        int width = -1;
        std::vector<Line> lines;
    };

    double lineHeight() const
    {
        const QFontMetricsF fm(m_font);
        return fm.ascent() + fm.descent();
    }

    void drawRun(QPainter &p, const Line &line, double y) const
    {
        QTextLayout run(line.text, m_font);
        // A row that ends before the rest begins gets no underline.
        if (m_underlineRest && line.restFrom < line.text.size()) {
            QTextLayout::FormatRange range;
            range.start = line.restFrom;
            range.length = int(line.text.size()) - line.restFrom;
            range.format.setFontUnderline(true);
            range.format.setUnderlineColor(m_color);
            run.setFormats({range});
        }
        run.beginLayout();
        QTextLine textLine = run.createLine();
        if (textLine.isValid()) {
            // The text was already broken into rows, so the width is made huge to keep this single
            // line from wrapping again.
            textLine.setLineWidth(1e6);
            textLine.setPosition(QPointF(0, y));
        }
        run.endLayout();
        run.draw(&p, QPointF(0, 0));
    }

    const Layout &layoutFor(int width) const
    {
        width = std::max(width, 1);
        // The width alone is enough as a key because text and font do not change after
        // construction.
        if (m_layout.width == width)
            return m_layout;
        Layout layout;
        layout.width = width;
        QTextLayout text(m_text, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        text.setTextOption(option);
        text.beginLayout();
        std::vector<std::pair<int, int>> spans;
        // Goes on past the second row, since only a third one shows that the text has to be cut.
        for (;;) {
            QTextLine line = text.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            spans.emplace_back(line.textStart(), line.textLength());
        }
        text.endLayout();
        const bool cut = spans.size() > size_t(kExploreLineMaxLines);
        const size_t shown = std::min(spans.size(), size_t(kExploreLineMaxLines));
        for (size_t i = 0; i < shown; ++i) {
            const auto [start, length] = spans[i];
            // When text is cut, the last row takes everything from its start on, not just its own
            // span, so that elidedText has an overflow to shorten.
            QString part = cut && i + 1 == shown ? m_text.mid(start) : m_text.mid(start, length);
            if (cut && i + 1 == shown) {
                const QFontMetricsF fm(m_font);
                const QChar ellipsis(0x2026);
                QString elided = fm.elidedText(part, Qt::ElideRight, width);
                // If that remainder happens to measure within the width, elidedText adds no
                // ellipsis. One is then appended and the result fitted again, so a cut stays
                // visible.
                if (!elided.endsWith(ellipsis))
                    elided = fm.elidedText(part.trimmed() + ellipsis, Qt::ElideRight, width);
                part = elided;
            } else if (i + 1 < shown) {
                // The blank a line wrapped at is not drawn.
                while (part.endsWith(QLatin1Char(' ')))
                    part.chop(1);
            }
            // Turns the offset in the whole text into one in this row. With the rest at 5, a row
            // starting at 0 gets 5, and a row starting at 20 gets 0 and is underlined throughout.
            layout.lines.push_back(Line{part, std::max(0, m_restStart - start)});
        }
        m_layout = std::move(layout);
        return m_layout;
    }

    QFont m_font;
    QColor m_color;
    bool m_underlineRest;
    QString m_text;
    int m_restStart = 0;
    mutable Layout m_layout;
};

bool exploreLineIsBlank(const AiExploreActivity &explore)
{
    // Whitespace counts as blank, and one filled field of the three is enough to keep the line.
    return explore.label.trimmed().isEmpty() && explore.query.value_or(QString()).trimmed().isEmpty()
           && explore.target.value_or(QString()).trimmed().isEmpty();
}

} // namespace

AiExploreLineWidget::AiExploreLineWidget(const AiExploreActivity &explore, bool shimmering, QWidget *parent)
    : QWidget(parent), m_explore(explore), m_parts(splitLabel(explore.label)), m_blank(exploreLineIsBlank(explore))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The text view and tap area stay null here, which is why text() and shownLines() check for
    // null.
    if (m_blank)
        return;
    m_clickable = AiExploreOpenHelper::canOpen(explore);
    m_shimmering = shimmering;

    TextStyleSpec style;
    style.size = CustomTextSize::size11(this);
    style.color = rgba(OrvaneColors::faintText);
    m_textView = new ExploreLineTextView(m_parts, m_clickable, style.font(), *style.color);

    QWidget *shown = m_textView;
    if (m_shimmering)
        // The line's text, font and colour are fixed once it is made.
        shown = new OrvaneShimmer(m_textView, [] { return std::optional<size_t>(0); });
    // A line that cannot open anything is wrapped too, but has an arrow cursor and no connection.
    m_tapArea = new OrvaneClickable(shown, m_clickable ? Qt::PointingHandCursor : Qt::ArrowCursor, this);
    if (m_clickable)
        connect(m_tapArea, &OrvaneClickable::tapped, this, &AiExploreLineWidget::_open);
    layout->addWidget(m_tapArea);
}

AiExploreLineWidget::LabelParts AiExploreLineWidget::splitLabel(const QString &label)
{
    // The first match wins, so "Searched web " has to stand before "Searched ". "Searched web qt"
    // then splits into "Searched web" and "qt" instead of "Searched" and "web qt".
    static const QStringList prefixes{
        QStringLiteral("Searched web "), QStringLiteral("Fetched page "), QStringLiteral("Browsed "),
        QStringLiteral("Read "),         QStringLiteral("Grepped "),      QStringLiteral("Globbed "),
        QStringLiteral("Semantic search "), QStringLiteral("Searched "),
    };
    for (const QString &prefix : prefixes) {
        // The prefix's trailing blank is cut from the verb; the text view puts one back between
        // the parts.
        if (label.startsWith(prefix))
            return LabelParts{label.mid(prefix.size()), prefix.chopped(1)};
    }
    // An unknown verb leaves the whole label as the rest, so all of it is underlined when the line
    // can open something.
    return LabelParts{label, QString()};
}

QString AiExploreLineWidget::text() const
{
    // The constructor stores an ExploreLineTextView in this pointer, which the static cast relies
    // on.
    return m_textView ? static_cast<ExploreLineTextView *>(m_textView)->text() : QString();
}

QStringList AiExploreLineWidget::shownLines() const
{
    return m_textView ? static_cast<ExploreLineTextView *>(m_textView)->shownLines() : QStringList();
}

void AiExploreLineWidget::_open()
{
    // Collapsing the group deletes its lines. If that happens while the open is still under way,
    // the QPointer reads as null instead of dangling.
    spawn(AiExploreOpenHelper::open(m_explore, QPointer<QWidget>(this)), QStringLiteral("AiExploreLineWidget.open"));
}

} // namespace orvane
