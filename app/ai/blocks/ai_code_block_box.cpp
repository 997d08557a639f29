/*
 * Puts code as unwrapped text into a scroll area that covers a rounded box painted by the widget
 * itself. The constructor inserts the text once, with its font, colour and line height. From then
 * on the box derives its sizes from the text's size hint plus padding, and resizeEvent keeps the
 * scroll area on the box's rectangle.
 */
#include "app/ai/blocks/ai_code_block_box.h"

#include "app/ui/orvane_rich_text_view.h"
#include "app/ui/orvane_scroll_area_focus_ring.h"
#include "app/ui/theme_values.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

AiCodeBlockBox::AiCodeBlockBox(const QString &code, const Look &look, QWidget *parent)
    : QFrame(parent), m_look(look), m_scroll(new QScrollArea(this)), m_text(new OrvaneRichTextView)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_text->setWordWrap(false);
    QFont font = orvaneFont(look.fontSize, 400, QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    QTextCharFormat chars;
    chars.setFont(font);
    chars.setForeground(look.textColor);
    QTextBlockFormat block;
    const double natural = QFontMetricsF(font).height();
    // The percentage is relative to the font's natural height. Size 12 with line height 1.45 asks
    // for 17.4: over a natural 15 that is 116, over 18 it would be about 97 and is raised to 100,
    // so lines are not squeezed. A natural height of 0 would divide by zero.
    if (natural > 0)
        block.setLineHeight(std::max(100.0, 100.0 * look.lineHeight * look.fontSize / natural),
                            QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(m_text->document());
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(chars);
    OrvaneRichTextView::insertText(cursor, code, chars);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, look.textColor);
    m_text->setPalette(palette);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
    contentLayout->addWidget(m_text);
    m_scroll->setWidget(content);
    // setWidget fills the content with the window colour, over the box.
    content->setAutoFillBackground(false);
    // A resizable content widget is stretched to the viewport but not below its minimum size; past
    // that point the area scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without a maximum, heightForWidth asks for room for the whole text and the horizontal bar,
    // so there is nothing to scroll downwards.
    m_scroll->setVerticalScrollBarPolicy(look.maxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The keyboard scrolls wide or tall code, so the box keeps its Tab stop.
    OrvaneScrollAreaFocusRing::install(m_scroll, look.radius);

    // No layout of its own: a layout would answer for the box's height in
    // place of heightForWidth below.
    m_scroll->setGeometry(rect());
    // The cap also sits on the widget, so a layout that stretches its children cannot exceed it.
    if (look.maxHeight)
        setMaximumHeight(*look.maxHeight);
}

QString AiCodeBlockBox::code() const { return m_text->plainText(); }

int AiCodeBlockBox::heightForWidth(int width) const
{
    const QSize content = m_text->sizeHint() + QSize(2 * m_look.padding, 2 * m_look.padding);
    int height = content.height();
    // The horizontal bar takes its height from the viewport, so it is added when the text does not
    // fit. Content 300 wide and 180 tall in a width of 250 with a bar of 14 gives 194; a maximum
    // of 160 then cuts that to 160.
    if (content.width() > width)
        height += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    if (m_look.maxHeight)
        height = std::min(height, *m_look.maxHeight);
    return height;
}

QSize AiCodeBlockBox::sizeHint() const
{
    const QSize content = m_text->sizeHint() + QSize(2 * m_look.padding, 2 * m_look.padding);
    // At its natural width the content fits exactly, so no bar height is added.
    return QSize(content.width(), heightForWidth(content.width()));
}

// The padding alone is the minimum width, which lets a layout make the box far narrower than its
// longest line.
QSize AiCodeBlockBox::minimumSizeHint() const { return QSize(2 * m_look.padding, heightForWidth(2 * m_look.padding)); }

void AiCodeBlockBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_scroll->setGeometry(rect());
}

void AiCodeBlockBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.background);
    // The scroll area, its viewport and the content leave their backgrounds unfilled, so this
    // shape shows behind the text.
    painter.drawRoundedRect(QRectF(rect()), m_look.radius, m_look.radius);
}

} // namespace orvane
