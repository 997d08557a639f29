/*
 * Stacks a title label over a body label with no outer margins, so the spacing around the intro is
 * left to the layout that holds it; both labels are children of this widget.
 */
#include "app/publish/publish_page_intro_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/ui/orvane_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

PublishPageIntroWidget::PublishPageIntroWidget(const QString &title, const QString &body, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_title = billingTextLabel(title, this, 22, 700, OrvaneColors::text);
    m_body = billingTextLabel(body, this, 13, 400, OrvaneColors::mutedText);
    column->addWidget(m_title);
    column->addWidget(m_body);
}

} // namespace orvane
