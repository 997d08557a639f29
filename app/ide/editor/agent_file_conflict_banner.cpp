/*
 * Builds an amber strip holding a warning sign, a message for the given path and one flat button.
 * Clicking the button runs the callback handed to the constructor; the banner does no reloading
 * itself.
 */
#include "app/ide/editor/agent_file_conflict_banner.h"

#include "app/ide/editor/editor_agent_conflict_helper.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace orvane {

AgentFileConflictBanner::AgentFileConflictBanner(const QString &path, std::function<void()> onReload, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto *icon = new QLabel(QStringLiteral("⚠"), this);
    QPalette amber = icon->palette();
    amber.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::amber));
    icon->setPalette(amber);
    row->addWidget(icon);
    m_label = new QLabel(this);
    // Set ahead of the text, so a path with characters that look like markup is shown as written
    // and not read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(EditorAgentConflictHelper::bannerLabel(path));
    row->addWidget(m_label, 1);
    m_reload = new QPushButton(QStringLiteral("Reload from disk"), this);
    m_reload->setFlat(true);
    QFont font = m_reload->font();
    font.setWeight(QFont::DemiBold);
    m_reload->setFont(font);
    QPalette orange = m_reload->palette();
    orange.setColor(QPalette::ButtonText, QColor::fromRgba(OrvaneColors::accent));
    m_reload->setPalette(orange);
    connect(m_reload, &QPushButton::clicked, this, [onReload = std::move(onReload)] {
        // An empty callback makes the click do nothing, where calling it would throw
        // std::bad_function_call.
        if (onReload)
            onReload();
    });
    row->addWidget(m_reload);
}

void AgentFileConflictBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Qt paints a parent before its children, so the tint lies behind the icon, label and button.
    painter.fillRect(rect(), withAlphaColor(OrvaneColors::amber, 0.16));
}

} // namespace orvane
