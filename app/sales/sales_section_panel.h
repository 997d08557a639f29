#pragma once

#include <QString>
#include <QWidget>

namespace orvane {

// A titled card of the sales pages: title, subtitle, then the body.
class SalesSectionPanel : public QWidget {
    Q_OBJECT
public:
    SalesSectionPanel(const QString &title, const QString &subtitle, QWidget *body, QWidget *parent = nullptr);
};

} // namespace orvane
