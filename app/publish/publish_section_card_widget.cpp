/*
 * Builds a framed card in which an optional title and subtitle sit above an inner layout, and
 * content added later goes into that inner layout, below the heading.
 */
#include "app/publish/publish_section_card_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/ui/orvane_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

PublishSectionCardWidget::PublishSectionCardWidget(const std::optional<QString> &title,
                                                   const std::optional<QString> &subtitle, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("publishSectionCard"));
    // The object name selector keeps the border and background on this frame; a bare rule would
    // also reach the child widgets.
    setStyleSheet(QStringLiteral("#publishSectionCard { background: #242736; border: 1px solid rgba(213,210,208,43); "
                                 "border-radius: 14px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(6);
    if (title) {
        m_title = billingTextLabel(*title, this, 15, 700, OrvaneColors::text);
        column->addWidget(m_title);
    }
    if (subtitle) {
        m_subtitle = billingTextLabel(*subtitle, this, 12, 400, OrvaneColors::mutedText);
        column->addWidget(m_subtitle);
    }
    m_body = new QVBoxLayout;
    // The 8 pixel gap parts the content from the heading and drops to 0 when neither text is
    // given.
    m_body->setContentsMargins(0, (title || subtitle) ? 8 : 0, 0, 0);
    m_body->setSpacing(10);
    column->addLayout(m_body);
}

void PublishSectionCardWidget::addWidget(QWidget *child)
{
    m_body->addWidget(child);
}

} // namespace orvane
