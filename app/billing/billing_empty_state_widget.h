#pragma once

#include <QString>
#include <QWidget>

namespace orvane {

// A centred empty state of the billing pages: the icon in a rounded tile,
// the title and the message under it, at most 360 wide.
class BillingEmptyStateWidget : public QWidget {
    Q_OBJECT
public:
    BillingEmptyStateWidget(const QString &icon, const QString &title, const QString &message,
                            QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }

private:
    QString m_title;
    QString m_message;
};

} // namespace orvane
