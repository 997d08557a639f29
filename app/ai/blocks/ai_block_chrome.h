#pragma once

#include "app/ui/button_style.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace orvane {

// The small pieces the reply's cards share: plain labels for the agent's
// text, the accent link, the rounded card box and the snack bar for a
// sentence the controller answers with.
class AiBlockChrome {
public:
    // Outside text: never read as rich text.
    static QLabel *plainLabel(const QString &text, QRgb color, QWidget *parent, int weight = QFont::Normal,
                              double pointDelta = 0, bool wrap = true)
    {
        auto *label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(wrap);
        label->setText(text);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, rgba(color));
        label->setPalette(palette);
        QFont font = label->font();
        font.setWeight(QFont::Weight(weight));
        if (pointDelta != 0)
            font.setPointSizeF(std::max(6.0, font.pointSizeF() + pointDelta));
        label->setFont(font);
        return label;
    }

    static ButtonStyle linkStyle()
    {
        ButtonStyle style;
        style.foregroundColor = [](WidgetStates s) {
            return s.testFlag(WidgetState::Disabled) ? rgba(OrvaneColors::faintText) : rgba(OrvaneColors::accent);
        };
        style.mouseCursor = [](WidgetStates s) {
            return s.testFlag(WidgetState::Disabled) ? Qt::ArrowCursor : Qt::PointingHandCursor;
        };
        style.padding = QMarginsF(4, 2, 4, 2);
        TextStyleSpec text;
        text.size = 12;
        text.weight = 600;
        style.textStyle = text;
        return style;
    }

    // The card's rounded box over the widget, `gapBelow` left free under it.
    static void paintCard(QWidget *widget, const QColor &fill, const QColor &border, double gapBelow = 0)
    {
        QPainter painter(widget);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5 - gapBelow), 10, 10);
        painter.fillPath(path, fill);
        painter.setPen(QPen(border, 1.0));
        painter.drawPath(path);
    }

    static void showSnackBar(const QWidget *context, const QString &text)
    {
        if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(context)) {
            SnackBarRequest request;
            request.content = text;
            messenger->showSnackBar(request);
        }
    }
};

} // namespace orvane
