/*
 * Lays out one person's line: name, optional chip and subtitle on the left, two dollar amounts on
 * the right. The values are shown as given and nothing is kept after construction, so a change in
 * the figures means building a new row.
 */
#include "app/sales/sales_team_member_earnings_row.h"

#include "app/billing/billing_period.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

SalesTeamMemberEarningsRow::SalesTeamMemberEarningsRow(const QString &name, const QString &subtitle, double mainUsd,
                                                       double secondaryUsd, const std::optional<QString> &badge,
                                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SalesTeamMemberEarningsRow"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The sheet
    // selects by object name, so the border stays off the child labels; renaming the object drops
    // the styling.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SalesTeamMemberEarningsRow { background: rgba(26,26,38,0.45); "
                                 "border: 1px solid rgba(36,39,54,0.3); border-radius: 8px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto *left = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = new QLabel(name, this);
    // QLabel guesses the format by default and would render a name that holds tags as markup;
    // plain text shows it letter for letter.
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setStyleSheet(QStringLiteral("font-weight: 600;"));
    nameRow->addWidget(nameLabel);
    if (badge) {
        auto *chip = new QLabel(*badge, this);
        chip->setStyleSheet(QStringLiteral("font-size: 10px; font-weight: 600; color: #FBB03A; "
                                           "background: rgba(251,176,58,0.15); border-radius: 4px; padding: 1px 5px;"));
        nameRow->addWidget(chip);
    }
    // The stretch takes the spare width, so the chip stays right beside the name.
    nameRow->addStretch(1);
    left->addLayout(nameRow);
    auto *sub = new QLabel(subtitle, this);
    sub->setTextFormat(Qt::PlainText);
    sub->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    left->addWidget(sub);
    row->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    auto *main = new QLabel(BillingConstantsHelper::formatUsd(mainUsd), this);
    main->setAlignment(Qt::AlignRight);
    main->setStyleSheet(QStringLiteral("font-weight: 700;"));
    right->addWidget(main);
    auto *secondary = new QLabel(BillingConstantsHelper::formatUsd(secondaryUsd), this);
    secondary->setAlignment(Qt::AlignRight);
    secondary->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.6);"));
    right->addWidget(secondary);
    row->addLayout(right);
}

} // namespace orvane
