/*
 * Shows a summary as a card that folds to its title. A left click runs toggle(), which flips
 * m_expanded, and the summary's visibility and the icon both follow from that flag. The icon asks
 * the row for its name on each paint, so it holds no state of its own that could disagree with the
 * row.
 */
#include "app/ai/panel/ai_chat_list_summarize_row.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kSummarizeRowRadius = 8;
constexpr int kSummarizeRowPadding = 10;
constexpr int kSummarizeRowGap = 6;
constexpr int kSummarizeRowIcon = 16;
constexpr int kSummarizeRowTextSize = 12;

class SummarizeRowIcon : public QWidget {
public:
    explicit SummarizeRowIcon(const AiChatListSummarizeRow *row, QWidget *parent)
        : QWidget(parent), m_row(row)
    {
        setFixedSize(kSummarizeRowIcon, kSummarizeRowIcon);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        OrvaneIcons::paint(painter, QRectF(rect()), m_row->iconName(), kSummarizeRowIcon,
                           QColor::fromRgba(OrvaneColors::mutedText));
    }

private:
    // Not owned: the row is also the icon's parent and so outlives it.
    const AiChatListSummarizeRow *m_row;
};

// Plain text format keeps markup in a summary from being interpreted. Only the size, weight and
// text colour differ from the label's defaults.
QLabel *summarizeRowLabel(QWidget *parent, QRgb color, QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(kSummarizeRowTextSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

} // namespace

AiChatListSummarizeRow::AiChatListSummarizeRow(const QString &summary, QWidget *parent)
    : QWidget(parent), m_icon(new SummarizeRowIcon(this, this)),
      m_summary(summarizeRowLabel(this, OrvaneColors::mutedText, QFont::Normal))
{
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kSummarizeRowPadding, kSummarizeRowPadding, kSummarizeRowPadding,
                               kSummarizeRowPadding);
    column->setSpacing(kSummarizeRowGap);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(kSummarizeRowGap);
    header->addWidget(m_icon);
    QLabel *title = summarizeRowLabel(this, OrvaneColors::text, QFont::DemiBold);
    title->setText(kTitle);
    header->addWidget(title, 1);
    column->addLayout(header);
    m_summary->setWordWrap(true);
    m_summary->setText(summary);
    // A hidden label takes neither height nor spacing in the column: folded, the row is the header
    // plus 2 * 10 of padding; unfolded, it adds the gap of 6 and the wrapped text.
    m_summary->setVisible(false);
    column->addWidget(m_summary);
}

// Leaves the folded state alone, and an equal text causes no new layout.
void AiChatListSummarizeRow::setSummary(const QString &summary)
{
    if (m_summary->text() != summary)
        m_summary->setText(summary);
}

QString AiChatListSummarizeRow::summary() const { return m_summary->text(); }

QString AiChatListSummarizeRow::iconName() const
{
    return m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
}

void AiChatListSummarizeRow::toggle()
{
    m_expanded = !m_expanded;
    m_summary->setVisible(m_expanded);
    m_icon->update();
    // Tells the enclosing layout that the size hint changed; inside a transcript row this leads to
    // the layout request that AiChatListExtentReporter listens for.
    updateGeometry();
}

void AiChatListSummarizeRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on the release, and only inside the row, so dragging off before letting go cancels the
    // click. Other buttons go to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Fills just the rounded card behind the child widgets; the corners outside the radius are left
// unpainted.
void AiChatListSummarizeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kSummarizeRowRadius, kSummarizeRowRadius);
    painter.fillPath(path, QColor::fromRgba(OrvaneColors::raisedSurface));
}

} // namespace orvane
