// Interim body until this card's renderer is written.
#include "app/ai/blocks/ai_explore_group_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

void pendingExploreGroupWidgetLabel(QWidget *host, const QString &text)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(host);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    layout->addWidget(label);
}

} // namespace

AiExploreGroupWidget::AiExploreGroupWidget(const QList<AiExploreActivity> &explores, bool, const QString &,
                                           const QString &, QWidget *parent)
    : QWidget(parent)
{
    pendingExploreGroupWidgetLabel(this, QStringLiteral("Explored %1").arg(explores.size()));
}

double AiExploreGroupWidget::estimatedExtent(int lineCount, bool expanded)
{
    if (!expanded || lineCount <= 0)
        return 28;
    return 28 + lineCount * 36 + (lineCount - 1) + 2;
}

} // namespace orvane
