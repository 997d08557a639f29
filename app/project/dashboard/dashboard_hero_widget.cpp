/*
 * Shows the dashboard title above a line with the project count. setCount can be called again
 * whenever the count changes; it replaces only the second line, taking its wording from
 * subtitleText.
 */
#include "app/project/dashboard/dashboard_hero_widget.h"

#include "app/project/dashboard/dashboard_text.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

// Both labels are created before the body runs, so setCount can fill the second one at the end.
DashboardHeroWidget::DashboardHeroWidget(int count, QWidget *parent)
    : QWidget(parent), m_title(dashboardPlainLabel(QString(), this, OrvaneColors::text, CustomTextSize::size20(parent) + 6, 700)),
      m_subtitle(dashboardPlainLabel(QString(), this, OrvaneColors::mutedText, CustomTextSize::size13(parent), 400))
{
    setObjectName(QStringLiteral("DashboardHeroWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title->setText(QStringLiteral("Projects"));
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    setCount(count);
}

void DashboardHeroWidget::setCount(int count) { m_subtitle->setText(subtitleText(count)); }

QString DashboardHeroWidget::subtitleText(int count)
{
    // Zero and negative counts get the prompt; 1 gives "1 project · recently updated" and 3 gives
    // "3 projects · recently updated".
    if (count < 1)
        return QStringLiteral("Create your first project");
    const QString number = count == 1 ? QStringLiteral("1 project") : QStringLiteral("%1 projects").arg(count);
    return number + QStringLiteral(" · recently updated");
}

} // namespace orvane
