#pragma once

#include <QWidget>

namespace orvane {

// The row geometry shared by the activity list's rows and its column
// header: leading, 12, the body taking the free width, 12, trailing, at the
// top, inset 12 on the left and 20 on the right.
class BillingTransactionListRowLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 12;
    static constexpr int leftInset = 12;
    static constexpr int rightInset = 20;

    BillingTransactionListRowLayout(QWidget *leading, QWidget *body, QWidget *trailing, int verticalPadding,
                                    QWidget *parent = nullptr);

    QWidget *trailing() const { return m_trailing; }

private:
    QWidget *m_trailing;
};

} // namespace orvane
