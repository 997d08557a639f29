/*
 * Stacks one flat button per item in a framed column, each running its item's action on click. The
 * rows are built once, in list order, and an empty list hides the whole widget so that no empty
 * frame remains.
 */
#include "app/sales/sales_nav_shortcuts_widget.h"

#include "app/ui/orvane_ring_button.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

SalesNavShortcutsWidget::SalesNavShortcutsWidget(const QList<SalesNavShortcutItem> &items, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SalesNavShortcuts"));
    // A plain QWidget subclass needs this attribute to draw the background and border of its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SalesNavShortcuts { background: #242736; border: 1px solid rgba(36,39,54,0.35); "
                                 "border-radius: 10px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    for (const SalesNavShortcutItem &item : items) {
        // Dividers go before each row but the first, so three rows have two.
        if (!first) {
            auto *divider = new QFrame(this);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: rgba(36,39,54,0.7);"));
            column->addWidget(divider);
        }
        first = false;
        // A button reads "&" as a mnemonic mark; the titles hold a real one.
        QString label = item.title + QStringLiteral("\n") + item.subtitle + QStringLiteral("   ›");
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto *row = new OrvaneRingButton<QPushButton>(this);
        row->setText(label);
        row->setObjectName(QStringLiteral("SalesShortcutRow"));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 12px 16px;"));
        // Copied for the click handler, because the item list is only borrowed during
        // construction.
        const std::function<void()> action = item.action;
        connect(row, &QPushButton::clicked, this, [action] {
            // Calling an empty std::function throws, so a row without an action just does nothing.
            if (action)
                action();
        });
        column->addWidget(row);
    }
    setVisible(!items.isEmpty());
}

} // namespace orvane
