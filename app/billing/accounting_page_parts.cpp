/*
 * Builds the small styled widgets and the payment count text from which the accounting panels are
 * put together. Each builder hands its widget to the given parent, and the muted label is the
 * general text label with a fixed colour.
 */
#include "app/billing/accounting_page_parts.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QFrame>
#include <QLabel>

namespace orvane {

QFrame *AccountingPageParts::panel(QWidget *parent, const QString &objectName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    // Selecting by object name keeps the border off child widgets; a bare QFrame rule would also
    // reach labels, since QLabel is a QFrame.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: #242736; border: 1px solid rgba(213,210,208,0.17); "
                                        "border-radius: 12px; }")
                             .arg(objectName));
    return frame;
}

QLabel *AccountingPageParts::text(const QString &content, QWidget *parent, const QColor &color, int pixels, int weight)
{
    auto *label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    // The HexArgb form keeps the colour's alpha, which translucent text colours need.
    QString style = QStringLiteral("color: %1; font-weight: %2;").arg(color.name(QColor::HexArgb)).arg(weight);
    if (pixels > 0)
        style += QStringLiteral(" font-size: %1px;").arg(pixels);
    label->setStyleSheet(style);
    return label;
}

QLabel *AccountingPageParts::muted(const QString &content, QWidget *parent, int pixels)
{
    return text(content, parent, rgba(OrvaneColors::mutedText), pixels);
}

QLabel *AccountingPageParts::badge(const QString &icon, const QColor &color, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(side, side);
    label->setAlignment(Qt::AlignCenter);
    // Passing the device pixel ratio lets the icon suit high-density screens; a side of 40 asks
    // for a 22 pixel icon.
    label->setPixmap(OrvaneIcons::pixmap(icon, side * 0.55, color, label->devicePixelRatioF()));
    QColor tint = color;
    tint.setAlphaF(0.15f);
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(tint.name(QColor::HexArgb))
                             .arg(side / 4));
    return label;
}

QString AccountingPageParts::paymentsText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" payment") : QStringLiteral(" payments"));
}

} // namespace orvane
