/*
 * Builds a card as one column of bold title, wrapped muted subtitle and the caller's body, with
 * the gaps between them set by hand.
 */
#include "app/sales/sales_section_panel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

SalesSectionPanel::SalesSectionPanel(const QString &title, const QString &subtitle, QWidget *body, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SalesSectionPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SalesSectionPanel { background: #242736; border: 1px solid rgba(36,39,54,0.35); "
                                 "border-radius: 10px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(0);
    auto *heading = new QLabel(title, this);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(heading);
    column->addSpacing(4);
    auto *line = new QLabel(subtitle, this);
    line->setObjectName(QStringLiteral("SalesSectionSubtitle"));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    column->addWidget(line);
    column->addSpacing(16);
    if (body) {
        // The card takes the body over from whatever parent it was built with, so the body is
        // deleted with the card. A null body leaves just the title and subtitle.
        body->setParent(this);
        column->addWidget(body);
    }
}

} // namespace orvane
