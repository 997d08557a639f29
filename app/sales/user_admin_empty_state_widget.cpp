/*
 * Builds a column of icon tile, heading and message once, in the constructor, and keeps both texts
 * for its accessors.
 */
#include "app/sales/user_admin_empty_state_widget.h"

#include "app/ui/orvane_icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

UserAdminEmptyStateWidget::UserAdminEmptyStateWidget(const QString &icon, const QString &title, const QString &message,
                                                     QWidget *parent)
    : QWidget(parent), m_title(title), m_message(message)
{
    setObjectName(QStringLiteral("UserAdminEmptyState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 28, 16, 28);
    column->setSpacing(8);
    auto *tile = new QLabel(QString(OrvaneIcons::glyph(icon)), this);
    tile->setFont(OrvaneIcons::font(22));
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: rgba(251,176,58,0.12); border-radius: 12px; color: #FBB03A;"));
    column->addWidget(tile, 0, Qt::AlignHCenter);
    auto *heading = new QLabel(title, this);
    // Plain text keeps a title that contains angle brackets from being rendered as markup, which a
    // QLabel would otherwise detect by itself.
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto *text = new QLabel(message, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    // Added without a layout alignment, unlike the tile and heading, so the label takes the full
    // column width to wrap in and centres its own lines.
    column->addWidget(text);
}

} // namespace orvane
