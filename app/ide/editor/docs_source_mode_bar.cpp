/*
 * Builds the bar above a docs file shown as source: an icon, the file's name and a Preview button
 * in one row. The name label and the button come from DocsPreviewWidget, so both modes share their
 * looks. A click calls the callback given to the constructor, and an empty one makes the click do
 * nothing.
 */
#include "app/ide/editor/docs_source_mode_bar.h"

#include "app/ide/editor/docs_preview_widget.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace orvane {

DocsSourceModeBar::DocsSourceModeBar(const QString &path, std::function<void()> preview, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("docsSourceModeBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("edit_note"), 16, rgba(OrvaneColors::accent)));
    row->addWidget(icon);
    row->addWidget(DocsPreviewWidget::fileNameLabel(path, this), 1);
    auto *button = DocsPreviewWidget::textButton(QStringLiteral("Preview"), this);
    button->setObjectName(QStringLiteral("docsPreviewButton"));
    connect(button, &QPushButton::clicked, this, [preview] {
        if (preview)
            preview();
    });
    row->addWidget(button);
}

void DocsSourceModeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // One pixel at the bottom edge, inside the row's 6 pixel margin, so no child widget covers it.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), rgba(OrvaneColors::hairline));
}

} // namespace orvane
