/*
 * Shows the diagram behind a virtual chat path and keeps it in step with the IDE session. The
 * constructor builds the header and the fallback label, subscribes to the session and calls
 * refresh once by hand; later calls come from the subscription. refresh fetches the source for the
 * path, compares it with the one last shown, and creates, updates or deletes the diagram widget
 * accordingly.
 */
#include "app/ai/blocks/chat_mermaid_preview_widget.h"

#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/blocks/chat_mermaid_preview_helper.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/core/app_container.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

ChatMermaidPreviewWidget::ChatMermaidPreviewWidget(const QString &path, const QColor &background, QWidget *parent)
    : QWidget(parent), m_path(path), m_background(background)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    auto *icon = new QLabel(m_header);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("account_tree"), 16, QColor::fromRgba(OrvaneColors::accent),
                                        devicePixelRatioF()));
    row->addWidget(icon);
    auto *label = new QLabel(m_header);
    label->setObjectName(QStringLiteral("chatMermaidTabLabel"));
    // Plain text is set so that a name holding markup characters appears literally; a QLabel would
    // otherwise detect and render rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(ChatMermaidPreviewHelper::tabLabelForPath(path));
    // With an ignored size hint a long name cannot force the tab wider; the stretch of 1 below
    // gives the label whatever the other header items leave.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // HexArgb writes the colour as #AARRGGBB, which keeps the alpha that the default name() drops.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::text).name(QColor::HexArgb)));
    row->addWidget(label, 1);
    auto *muted = new QLabel(QStringLiteral("Chat diagram"), m_header);
    muted->setTextFormat(Qt::PlainText);
    muted->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::mutedText).name(QColor::HexArgb)));
    row->addWidget(muted);
    auto *close = new QToolButton(m_header);
    close->setObjectName(QStringLiteral("chatMermaidClose"));
    close->setFont(OrvaneIcons::font(16));
    close->setText(QString(OrvaneIcons::glyph(QStringLiteral("close"))));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
        // The port is looked up at the click, so a tab without an IDE port simply does nothing.
        if (appContainer().hasPort<AiIdePort>())
            appContainer().port<AiIdePort>().closeFile(m_path);
    });
    row->addWidget(close);
    column->addWidget(m_header);

    m_unavailable = new QLabel(QStringLiteral("Diagram preview unavailable"), this);
    m_unavailable->setObjectName(QStringLiteral("chatMermaidUnavailable"));
    m_unavailable->setTextFormat(Qt::PlainText);
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_unavailable->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::mutedText).name(QColor::HexArgb)));
    column->addWidget(m_unavailable, 1);

    if (appContainer().hasPort<AiIdePort>()) {
        // The callback holds a guarded pointer, so a notification that arrives after the widget is
        // gone is ignored.
        QPointer<ChatMermaidPreviewWidget> self(this);
        m_session = appContainer().port<AiIdePort>().watchSession([self] {
            if (self)
                self->refresh();
        });
    }
    refresh();
}

void ChatMermaidPreviewWidget::refresh()
{
    std::optional<QString> source;
    if (appContainer().hasPort<AiIdePort>())
        source = appContainer().port<AiIdePort>().chatMermaidPreviewSourceForPath(m_path);
    // Blank source counts as no source, so a whitespace-only text leads to the fallback and not to
    // an empty diagram.
    if (source && source->trimmed().isEmpty())
        source.reset();
    // Session notifications that leave this path's text unchanged stop here, without touching the
    // diagram.
    if (source == m_shownSource)
        return;
    m_shownSource = source;
    m_header->setVisible(source.has_value());
    m_unavailable->setVisible(!source.has_value());
    if (!source) {
        // The member is null before the widget is deleted, and deleting it also takes it out of
        // the layout. A source that comes back later therefore builds a new diagram.
        delete std::exchange(m_diagram, nullptr);
        return;
    }
    if (m_diagram) {
        m_diagram->setSource(*source);
        return;
    }
    AiMermaidDiagramSettings settings;
    settings.maxHeight = 100000;
    settings.openInEditor = false;
    settings.interactiveZoom = true;
    settings.fillParent = true;
    m_diagram = new AiMermaidDiagramWidget(*source, settings, this);
    // The cast relies on the constructor having installed a QVBoxLayout. The fallback label has
    // the same stretch but is hidden by now, so the diagram gets all the height under the header.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_diagram, 1);
}

void ChatMermaidPreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

} // namespace orvane
