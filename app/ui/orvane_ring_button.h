#pragma once

#include "app/ui/orvane_focus_ring.h"

#include <QKeyEvent>
#include <QPainter>

namespace orvane {

// A plain Qt button, drawn by its style sheet, that behaves as the kit's own
// from the keyboard: it draws the focus ring while the user moves through the
// window with the keyboard, and presses on Return and Enter as well as Space
// (a plain tool button ignores the first two).
template<class Button>
class OrvaneRingButton : public Button {
public:
    explicit OrvaneRingButton(QWidget *parent = nullptr, double radius = 6) : Button(parent), m_radius(radius)
    {
        OrvaneFocusRing::track();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Button::paintEvent(event);
        QPainter painter(this);
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(this->rect()), m_radius);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!OrvaneFocusRing::pressOnKey(event, [this] { this->click(); }))
            Button::keyPressEvent(event);
    }

private:
    double m_radius;
};

} // namespace orvane
