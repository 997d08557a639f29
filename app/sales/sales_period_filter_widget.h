#pragma once

#include "app/account/user_model.h"
#include "app/sales/sales_period.h"

#include <QWidget>

#include <functional>

class QComboBox;

namespace orvane {

class OrvaneOptionChip;

// The period choice of the sales pages: a month, or with the year scope
// offered, Month and Year chips and the menu of the current scope.
class SalesPeriodFilterWidget : public QWidget {
    Q_OBJECT
public:
    SalesPeriodFilterWidget(const SalesPeriodSelection &selection, const UserModel &user,
                            std::function<void(SalesPeriodSelection)> changed, bool allowYearScope, bool compact,
                            QWidget *parent = nullptr);

    // None without the year scope.
    OrvaneOptionChip *yearChip() const { return m_yearChip; }
    OrvaneOptionChip *monthChip() const { return m_monthChip; }
    QComboBox *menu() const { return m_menu; }

private:
    OrvaneOptionChip *m_monthChip = nullptr;
    OrvaneOptionChip *m_yearChip = nullptr;
    QComboBox *m_menu = nullptr;
};

} // namespace orvane
