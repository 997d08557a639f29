#pragma once

#include "app/account/user_model.h"
#include "app/sales/sales_period.h"

#include <QWidget>

#include <functional>

class QComboBox;

namespace orvane {

// The month choice of the sales pages: the months of the user's own figures
// plus the current month, newest first.
class SalesMonthFilterWidget : public QWidget {
    Q_OBJECT
public:
    SalesMonthFilterWidget(const SalesMonthSelection &month, const UserModel &user,
                           std::function<void(SalesMonthSelection)> changed, bool compact, QWidget *parent = nullptr);

    QComboBox *menu() const { return m_menu; }

private:
    QComboBox *m_menu = nullptr;
};

} // namespace orvane
