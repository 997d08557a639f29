#pragma once

#include "app/billing/billing_period.h"
#include "app/billing/hosting_plan_spec.h"
#include "app/ui/orvane_animated_color.h"
#include "app/ui/orvane_animation_controller.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;

namespace orvane {

class OrvaneInkWell;

// One machine size of the hosting plan picker: its name, blurb, price for
// the period and what one site gets of it. A tap chooses it.
class PublishPlanCardWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        HostingPlanSpec plan;
        QStringList pills;
        BillingPeriod period = BillingPeriod::monthly;
        bool selected = false;
        bool popular = false;
        bool enabled = true;
    };

    PublishPlanCardWidget(const Options &options, std::function<void()> onTap, QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    void setSelected(bool selected);
    void setCardEnabled(bool enabled);
    // "$253.44/yr".
    QString priceText() const;
    // What a screen reader says: label, blurb and price.
    QString accessibleLabel() const;
    OrvaneInkWell *inkWell() const { return m_well; }

    // The decoration as drawn at this moment: a change of selection, of the
    // enabled state or of hover eases to its new look over lookMs.
    static constexpr qint64 lookMs = 180;
    QColor shownFill() const { return m_fill->current(); }
    QColor shownBorder() const { return m_border->current(); }
    double shownBorderWidth() const { return 1.0 + m_weight->value(); }
    QColor shownGlow() const { return m_glow->current(); }

private:
    struct Look {
        QRgb fill;
        QRgb border;
        QRgb glow;
    };
    Look targetLook() const;
    void applyLook(bool animate = true);
    void showLook();

    Options m_options;
    OrvaneInkWell *m_well;
    QFrame *m_frame;
    std::unique_ptr<OrvaneAnimatedColor> m_fill;
    std::unique_ptr<OrvaneAnimatedColor> m_border;
    std::unique_ptr<OrvaneAnimatedColor> m_glow;
    // 0 for the thin border of a card not chosen, 1 for the chosen one's.
    std::unique_ptr<OrvaneAnimationController> m_weight;
    QLabel *m_mark;
    QList<QLabel *> m_pills;
};

} // namespace orvane
