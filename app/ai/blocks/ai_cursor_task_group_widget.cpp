// Interim body until this card's renderer is written.
#include "app/ai/blocks/ai_cursor_task_group_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

void pendingCursorTaskGroupWidgetLabel(QWidget *host, const QString &text)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(host);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    layout->addWidget(label);
}

} // namespace

AiCursorTaskGroupWidget::AiCursorTaskGroupWidget(const QList<AiExploreActivity> &tasks, bool, bool, QWidget *parent)
    : QWidget(parent)
{
    pendingCursorTaskGroupWidgetLabel(this, QStringLiteral("%1 tasks").arg(tasks.size()));
}

} // namespace orvane
