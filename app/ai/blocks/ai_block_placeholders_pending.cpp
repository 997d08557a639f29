// Interim bodies of the leaf cards while their renderers are written; each
// renderer's own source replaces its entry here.
#include "app/ai/blocks/ai_command_block_widget.h"
#include "app/ai/blocks/ai_cursor_task_group_widget.h"
#include "app/ai/blocks/ai_explore_group_widget.h"
#include "app/ai/blocks/ai_file_diff_block_widget.h"
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Fills the host with a single label and no margins. The layout installs itself on the host, so
// the host must not have one yet. Plain text format matters because titles, paths and diagram
// source come in from outside and could otherwise be read as markup.
void pendingBlockLabel(QWidget *host, const QString &text)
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
    pendingBlockLabel(this, QStringLiteral("Explored %1").arg(explores.size()));
}

double AiExploreGroupWidget::estimatedExtent(int lineCount, bool expanded)
{
    // A closed group and an open one without lines get the same extent.
    if (!expanded || lineCount <= 0)
        return 28;
    // An open group adds 36 a line, 1 for each line after the first, and 2 once. Three lines give
    // 28 + 108 + 2 + 2 = 140.
    return 28 + lineCount * 36 + (lineCount - 1) + 2;
}

AiCursorTaskGroupWidget::AiCursorTaskGroupWidget(const QList<AiExploreActivity> &tasks, bool, bool, QWidget *parent)
    : QWidget(parent)
{
    pendingBlockLabel(this, QStringLiteral("%1 tasks").arg(tasks.size()));
}

AiCommandBlockWidget::AiCommandBlockWidget(const AiCommandActivity &activity, bool, const QString &, const QString &,
                                           QWidget *parent)
    : QWidget(parent)
{
    pendingBlockLabel(this, activity.title);
}

AiFileDiffBlockWidget::AiFileDiffBlockWidget(const AiFileDiffActivity &activity, bool, const std::optional<QString> &,
                                             const QString &, const QString &, QWidget *parent)
    : QWidget(parent)
{
    pendingBlockLabel(this, activity.pathHint);
}

// The source is kept in m_source and also shown as written; the settings are not used.
AiMermaidDiagramWidget::AiMermaidDiagramWidget(const QString &source, const AiMermaidDiagramSettings &, QWidget *parent)
    : QWidget(parent), m_source(source)
{
    pendingBlockLabel(this, source);
}

} // namespace orvane
