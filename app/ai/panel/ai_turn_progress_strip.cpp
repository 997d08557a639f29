#include "app/ai/panel/ai_turn_progress_strip.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

AiTurnProgressStrip::AiTurnProgressStrip(const QString &label, bool shimmer, QWidget *parent)
    : QWidget(parent), m_label(label)
{
    setObjectName(QStringLiteral("turn-progress-strip"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 4, 14, 0);
    if (shimmer) {
        m_shimmerText = new OrvaneShimmerText(label, this);
        m_text = m_shimmerText->label();
        layout->addWidget(m_shimmerText);
    } else {
        m_text = new QLabel(this);
        m_text->setTextFormat(Qt::PlainText);
        layout->addWidget(m_text);
    }
    m_text->setWordWrap(false);
    QFont font = m_text->font();
    font.setItalic(true);
    font.setPixelSize(12);
    m_text->setFont(font);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
    m_text->setPalette(palette);
    // One line that never widens the reply: the label shrinks and elides.
    m_text->setMinimumWidth(0);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _elide();
}

void AiTurnProgressStrip::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    _elide();
}

QString AiTurnProgressStrip::shownText() const { return m_text->text(); }

void AiTurnProgressStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _elide();
}

void AiTurnProgressStrip::_elide()
{
    // The strip's own width less its insets: the label is laid out only
    // after this resize, so its width still is the old one.
    const int width = rect().marginsRemoved(layout()->contentsMargins()).width();
    const QString shown = width > 0 ? QFontMetrics(m_text->font()).elidedText(m_label, Qt::ElideRight, width)
                                    : m_label;
    if (m_text->text() != shown)
        m_text->setText(shown);
}

} // namespace orvane
