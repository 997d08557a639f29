// Interim body until this card's renderer is written.
#include "app/ai/blocks/ai_command_block_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

void pendingCommandBlockWidgetLabel(QWidget *host, const QString &text)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(host);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    layout->addWidget(label);
}

} // namespace

AiCommandBlockWidget::AiCommandBlockWidget(const AiCommandActivity &activity, bool, const QString &, const QString &,
                                           QWidget *parent)
    : QWidget(parent)
{
    pendingCommandBlockWidgetLabel(this, activity.title);
}

} // namespace orvane
