// Interim body until this card's renderer is written.
#include "app/ai/blocks/ai_file_diff_block_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

void pendingFileDiffBlockWidgetLabel(QWidget *host, const QString &text)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(host);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    layout->addWidget(label);
}

} // namespace

AiFileDiffBlockWidget::AiFileDiffBlockWidget(const AiFileDiffActivity &activity, bool, const std::optional<QString> &,
                                             const QString &, const QString &, QWidget *parent)
    : QWidget(parent)
{
    pendingFileDiffBlockWidgetLabel(this, activity.pathHint);
}

} // namespace orvane
