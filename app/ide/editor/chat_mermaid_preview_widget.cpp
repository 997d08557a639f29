/*
 * Lays out a header row over either a drawn diagram or a message that none can be shown. The
 * header is built first in both cases, so the title and Close button are there even without a
 * source. Closing is left to the callback from the constructor.
 */
#include "app/ide/editor/chat_mermaid_preview_widget.h"

#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ide/editor/chat_mermaid_preview_helper.h"
#include "app/ide/editor/editor_placeholder_labels.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

ChatMermaidPreviewWidget::ChatMermaidPreviewWidget(const QString &path, const std::optional<QString> &source,
                                                   const QColor &background, std::function<void()> onClose,
                                                   QWidget *parent)
    : QWidget(parent)
{
    // A plain child widget does not fill its own background by default. Without this the Window
    // colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addWidget(EditorPlaceholderLabels::make(QStringLiteral("◇"), 14, OrvaneColors::accent, false, this));
    m_title = EditorPlaceholderLabels::make(ChatMermaidPreviewHelper::tabLabelForPath(path), 13, OrvaneColors::text,
                                            true, this);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(m_title);
    header->addWidget(EditorPlaceholderLabels::make(QStringLiteral("Chat diagram"), 11, OrvaneColors::mutedText,
                                                    false, this));
    header->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setFlat(true);
    connect(m_close, &QPushButton::clicked, this, [onClose = std::move(onClose)] {
        // The callback may be empty, in which case the button does nothing.
        if (onClose)
            onClose();
    });
    header->addWidget(m_close);
    column->addLayout(header);
    // A source of only white space, such as "  \n", counts as missing. The early return leaves no
    // diagram widget; on the other path m_unavailable stays null, which tells the two states
    // apart.
    if (!source || source->trimmed().isEmpty()) {
        m_unavailable = EditorPlaceholderLabels::make(QStringLiteral("Diagram preview unavailable"), 14,
                                                      OrvaneColors::mutedText, true, this);
        column->addWidget(m_unavailable, 1);
        return;
    }
    AiMermaidDiagramSettings settings;
    // Only the height limit and openInEditor are changed here; other settings keep their defaults.
    // The diagram is already open in a tab of its own, and openInEditor is off for it.
    settings.maxHeight = 2400;
    settings.openInEditor = false;
    column->addWidget(new AiMermaidDiagramWidget(*source, settings, this), 1);
}

} // namespace orvane
