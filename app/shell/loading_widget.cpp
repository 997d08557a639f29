/*
 * Shows one centred, word-wrapped message in a given colour. The constructor settles the text and
 * the colour once, while the font is set whenever the widget is shown.
 */
#include "app/shell/loading_widget.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

QString LoadingWidget::displayText(const QString &message)
{
    const QString trimmed = message.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Loading…") : trimmed;
}

LoadingWidget::LoadingWidget(const QString &message, const QColor &color, QWidget *parent)
    : QWidget(parent), m_color(color)
{
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(displayText(message), this);
    // Plain text, so a message that contains markup is shown as written.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, color);
    m_label->setPalette(pal);
    layout->addWidget(m_label, 0, Qt::AlignCenter);
}

QString LoadingWidget::text() const { return m_label->text(); }

void LoadingWidget::showEvent(QShowEvent *event)
{
    // The size is worked out from this widget, anew at each show event.
    m_label->setFont(orvaneFont(CustomTextSize::size16(this), 600));
    QWidget::showEvent(event);
}

} // namespace orvane
