#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace orvane {

// The pieces every panel of the accounting page is drawn with.
class AccountingPageParts {
public:
    static constexpr quint32 pageAmber = 0xFFFBB03A;

    // A rounded panel with the page's faint border.
    static QFrame *panel(QWidget *parent, const QString &objectName);
    // A plain-text label; `pixels` 0 keeps the inherited size.
    static QLabel *text(const QString &content, QWidget *parent, const QColor &color, int pixels = 0, int weight = 400);
    static QLabel *muted(const QString &content, QWidget *parent, int pixels = 0);
    // A square badge with the icon in the colour on a tint of it.
    static QLabel *badge(const QString &icon, const QColor &color, int side, QWidget *parent);
    // "payment" for one, else "payments".
    static QString paymentsText(int count);
};

} // namespace orvane
