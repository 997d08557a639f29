/*
 * Builds the row of period chips and, below it, a menu button for picking a month or a year. All
 * of it is laid out once in the constructor from the period passed in. A chip or menu pick does
 * not change the widget: it derives a new selection from that period and hands it to the callback,
 * so whoever owns the widget has to build another one to show the result. The chips are kept in
 * scope order for later lookup.
 */
#include "app/billing/accounting_period_filter_widget.h"

#include "app/billing/accounting_page_parts.h"
#include "app/billing/accounting_revenue_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_option_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// A caption and an outlined button that opens the choices in a menu just
// under it. The value shown is the current one when it is a choice, else
// the first choice; the selection itself is left alone.
QPushButton *periodMenuButton(QWidget *parent, QHBoxLayout *row, const QString &caption, const QStringList &labels,
                              int shownIndex, std::function<void(int)> onPick)
{
    auto *title = AccountingPageParts::muted(caption, parent);
    title->setFixedWidth(64);
    row->addWidget(title);
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("AccountingPeriodMenuButton"));
    button->setIcon(QIcon(OrvaneIcons::pixmap(QStringLiteral("calendar_month"), 16, rgba(OrvaneColors::text))));
    // With no labels the button shows a dash and is disabled, so the menu cannot be opened empty
    // by a click. An index outside a filled list would give an empty text.
    button->setText(labels.isEmpty() ? QStringLiteral("\u2014") : labels.value(shownIndex));
    button->setEnabled(!labels.isEmpty());
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(213,210,208,0.3); border-radius: 8px; "
                                         "padding: 6px 12px; color: #F2F2F2; background: transparent; }"
                                         "QPushButton:focus { border-color: #FBB03A; }"));
    // The labels and the callback are captured by value because the click comes long after this
    // function has returned. Using the button as context ends the connection with it.
    QObject::connect(button, &QPushButton::clicked, button, [button, labels, onPick] {
        QMenu menu(button);
        menu.setObjectName(QStringLiteral("AccountingPeriodMenu"));
        menu.setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
        for (int i = 0; i < labels.size(); ++i)
            menu.addAction(labels[i])->setData(i);
        // The call blocks until the menu closes and gives null when it is dismissed without a
        // choice, in which case the callback is not run. The stored data is the label's position,
        // which callers use as an index into their own list.
        const QAction *picked = menu.exec(button->mapToGlobal(QPoint(0, button->height() + 4)));
        if (picked)
            onPick(picked->data().toInt());
    });
    row->addWidget(button);
    row->addStretch(1);
    return button;
}

} // namespace

AccountingPeriodFilterWidget::AccountingPeriodFilterWidget(const AccountingPeriodSelection &period,
                                                           const QList<QDateTime> &months, const QList<int> &years,
                                                           std::function<void(AccountingPeriodSelection)> onChanged,
                                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountingPeriodFilter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(AccountingPageParts::text(QStringLiteral("Period"), this, rgba(OrvaneColors::text), 0, 700));
    head->addWidget(AccountingPageParts::muted(AccountingRevenueHelper::periodLabel(period), this));
    head->addStretch(1);
    column->addLayout(head);

    // The order here must match the enum's, because chip() uses the scope's numeric value as the
    // position in m_chips.
    const struct {
        AccountingPeriodScope scope;
        const char *label;
    } scopes[] = {{AccountingPeriodScope::month, "Month"},
                  {AccountingPeriodScope::year, "Year"},
                  {AccountingPeriodScope::allTime, "All time"}};
    QList<QWidget *> chips;
    for (const auto &one : scopes) {
        OrvaneOptionChip::Options options;
        options.label = QString::fromLatin1(one.label);
        options.selected = period.scope == one.scope;
        const AccountingPeriodScope scope = one.scope;
        // Only the scope is replaced, so switching from March 2025 to Year gives 2025 and
        // switching back gives March 2025 again.
        auto *chip = new OrvaneOptionChip(options, [period, scope, onChanged] { onChanged(period.copyWith(scope)); });
        m_chips.append(chip);
        chips.append(chip);
    }
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(new OrvaneOptionChipRow(chips, 8, false, false, this));
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    // All time has nothing to pick, so the menu button stays null.
    if (period.scope == AccountingPeriodScope::allTime)
        return;
    auto *menuRow = new QHBoxLayout;
    column->addLayout(menuRow);
    if (period.scope == AccountingPeriodScope::month) {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QStringList labels;
        // Position 0 stands when the period is not in the list, so the button may show a month
        // other than the selected one until a pick is made.
        int shown = 0;
        for (int i = 0; i < months.size(); ++i) {
            labels.append(english.toString(months[i].date(), QStringLiteral("MMMM yyyy")));
            // The match is on the first of the month, so the entries of months must be dated on
            // day 1, as availableMonths() makes them.
            if (months[i].date() == QDate(period.year, period.month, 1))
                shown = i;
        }
        // Labels and months share positions, so the picked index leads straight to the date. Year
        // and month are set together because the list can span several years.
        m_menuButton = periodMenuButton(this, menuRow, QStringLiteral("Month"), labels, shown,
                                        [period, months, onChanged](int index) {
                                            const QDate day = months[index].date();
                                            onChanged(period.copyWith(std::nullopt, day.year(), day.month()));
                                        });
        return;
    }
    QStringList labels;
    int shown = 0;
    for (int i = 0; i < years.size(); ++i) {
        labels.append(QString::number(years[i]));
        if (years[i] == period.year)
            shown = i;
    }
    m_menuButton = periodMenuButton(this, menuRow, QStringLiteral("Year"), labels, shown,
                                    [period, years, onChanged](int index) {
                                        // The month is left as it was, ready for a return to the
                                        // month scope.
                                        onChanged(period.copyWith(std::nullopt, years[index]));
                                    });
}

OrvaneOptionChip *AccountingPeriodFilterWidget::chip(AccountingPeriodScope scope) const
{
    // A position outside the list gives null.
    return m_chips.value(int(scope));
}

} // namespace orvane
