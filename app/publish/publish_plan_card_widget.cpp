/*
 * Shows one selectable plan whose fill, border and glow ease from one look to the next. The
 * setters and hover changes call applyLook, which hands the colours from targetLook to the
 * animations. Their ticks call showLook, which updates the shadow and asks for a repaint, and
 * PlanCardFrame then reads the current values back from the card. A tap just runs the callback;
 * the card looks chosen once setSelected is called.
 */
#include "app/publish/publish_plan_card_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/publish/publish_kit.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_rounded_box_painter.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QRgb kGold = 0xFFF5B82E;

QLabel *planBadge(const QString &text, QRgb color, QWidget *parent)
{
    auto *badge = billingTextLabel(text, parent, 11, 700, color);
    badge->setWordWrap(false);
    badge->setObjectName(QStringLiteral("publishPlanBadge"));
    const QColor tint = QColor::fromRgba(color);
    // The selector uses the object name set above, so the tint applies to the badge and does not
    // spread to other widgets.
    badge->setStyleSheet(QStringLiteral("#publishPlanBadge { background: rgba(%1,%2,%3,40); border-radius: 8px; "
                                        "padding: 2px 8px; }")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue()));
    // Maximum keeps the badge from growing past its text when the row has room to spare.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

// Shared by the painted box and the ink well, so the well's rounding follows the card's corners.
constexpr double kCardRadius = 14.0;

// The card's box, drawn from the card's animated look on every frame.
class PlanCardFrame : public QFrame {
public:
    // Keeps a borrowed pointer to the card and stores no colours, so there is no second copy to
    // keep in step.
    explicit PlanCardFrame(const PublishPlanCardWidget *card) : m_card(card) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOrvaneRoundedBox(p, QRectF(rect()), kCardRadius, m_card->shownFill(), m_card->shownBorder(),
                              m_card->shownBorderWidth());
    }

private:
    const PublishPlanCardWidget *m_card;
};

} // namespace

PublishPlanCardWidget::PublishPlanCardWidget(const Options &options, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_options(options)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = new PlanCardFrame(this);
    m_frame->setObjectName(QStringLiteral("publishPlanCard"));
    m_well = new OrvaneInkWell(m_frame, this);
    m_well->setBorderRadius(kCardRadius);
    // The animations start at the look the options ask for, so a card created as selected does not
    // fade in from the plain one.
    const Look look = targetLook();
    m_fill = std::make_unique<OrvaneAnimatedColor>(this, lookMs, look.fill);
    m_border = std::make_unique<OrvaneAnimatedColor>(this, lookMs, look.border);
    m_glow = std::make_unique<OrvaneAnimatedColor>(this, lookMs, look.glow);
    m_weight = std::make_unique<OrvaneAnimationController>(this, lookMs);
    // The weight is added to a base width of 1, so the border runs from 1 when not chosen to 2
    // when chosen.
    m_weight->setValue(options.selected ? 1.0 : 0.0);
    for (OrvaneAnimatedColor *color : {m_fill.get(), m_border.get(), m_glow.get()})
        color->setOnTick([this] { showLook(); });
    m_weight->setOnTick([this] { showLook(); });
    outer->addWidget(m_well);
    // Reads the enabled state at the time of the tap, so a later setCardEnabled counts. An empty
    // onTap is allowed and does nothing.
    connect(m_well, &OrvaneInkWell::tapped, this, [this, onTap] {
        if (m_options.enabled && onTap)
            onTap();
    });
    connect(m_well, &OrvaneInkWell::hoverChanged, this, [this] { applyLook(); });

    // Colours the savings badge here; targetLook and applyLook make the same choice between gold
    // and accent again, so a change of colour has to reach all three.
    const QRgb accent = options.popular ? kGold : OrvaneColors::accent;
    auto *column = new QVBoxLayout(m_frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(publishIconTile(QStringLiteral("cloud"), m_frame, 32));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(billingTextLabel(options.plan.label, m_frame, 15, 700, OrvaneColors::text));
    if (options.popular)
        nameRow->addWidget(planBadge(QStringLiteral("Most popular"), kGold, m_frame));
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    names->addWidget(billingTextLabel(options.plan.blurb, m_frame, 12, 400, OrvaneColors::mutedText));
    top->addLayout(names, 1);
    m_mark = new QLabel(m_frame);
    m_mark->setFixedSize(24, 24);
    top->addWidget(m_mark, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(8);
    priceRow->addWidget(billingTextLabel(priceText(), m_frame, 20, 700, OrvaneColors::text));
    // The badge text is fixed and depends on the period alone; it is not worked out from the
    // plan's prices.
    if (options.period == BillingPeriod::yearly)
        priceRow->addWidget(planBadge(QStringLiteral("Save 12%"), accent, m_frame));
    priceRow->addStretch(1);
    column->addLayout(priceRow);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    for (const QString &pill : options.pills) {
        auto *label = billingTextLabel(pill, m_frame, 11, 500, OrvaneColors::mutedText);
        label->setObjectName(QStringLiteral("publishPlanPill"));
        label->setWordWrap(false);
        pills->addWidget(label);
        // Kept so that applyLook can recolour the pill borders when the selection changes.
        m_pills << label;
    }
    pills->addStretch(1);
    column->addLayout(pills);

    setAccessibleName(accessibleLabel());
    m_well->setAccessibleName(accessibleLabel());
    // Comes last because applyLook touches the mark, the pills, the well and the animations, all
    // of which must exist by then. Without animation the first paint already has the final look.
    applyLook(false);
}

QString PublishPlanCardWidget::priceText() const
{
    return BillingConstantsHelper::formatUsd(m_options.plan.periodUsd(m_options.period)) +
           (m_options.period == BillingPeriod::yearly ? QStringLiteral("/yr") : QStringLiteral("/mo"));
}

QString PublishPlanCardWidget::accessibleLabel() const
{
    return m_options.plan.label + QStringLiteral(". ") + m_options.plan.blurb + QStringLiteral(". ") + priceText() +
           QStringLiteral(".");
}

void PublishPlanCardWidget::setSelected(bool selected)
{
    // Returns early on an unchanged value, so callers may set it repeatedly without starting the
    // animations again.
    if (selected == m_options.selected)
        return;
    m_options.selected = selected;
    applyLook();
}

void PublishPlanCardWidget::setCardEnabled(bool enabled)
{
    if (enabled == m_options.enabled)
        return;
    m_options.enabled = enabled;
    applyLook();
}

PublishPlanCardWidget::Look PublishPlanCardWidget::targetLook() const
{
    const QColor accent = QColor::fromRgba(m_options.popular ? kGold : OrvaneColors::accent);
    // Hover counts only on an enabled card, so a disabled one keeps its resting border under the
    // pointer.
    const bool hovered = m_options.enabled && m_well && m_well->isHovered();
    QColor border = m_options.selected ? accent : QColor::fromRgba(OrvaneColors::hairline);
    // A selected card keeps the full accent border; hover shows a darker accent on the others, as
    // darker(130) divides the brightness by 1.3.
    if (hovered && !m_options.selected)
        border = accent.darker(130);
    QColor fill = QColor::fromRgba(OrvaneColors::raisedSurface);
    // Mixes 12% accent into the surface channel by channel: an accent channel of 200 over a
    // surface channel of 50 gives 24 + 44 = 68.
    if (m_options.selected)
        fill = QColor::fromRgbF(accent.redF() * 0.12 + fill.redF() * 0.88, accent.greenF() * 0.12 + fill.greenF() * 0.88,
                                accent.blueF() * 0.12 + fill.blueF() * 0.88);
    QColor glow = accent;
    // The glow keeps the accent's red, green and blue even at zero alpha, so showing and hiding it
    // changes the opacity alone. It takes both flags: a popular card that is not chosen has none.
    glow.setAlphaF(m_options.selected && m_options.popular ? 0.35 : 0.0);
    return Look{fill.rgba(), border.rgba(), glow.rgba()};
}

// Colours and border width ease when `animate` is true; the pill borders, the mark, the cursor and
// the enabled state switch at once in either case.
void PublishPlanCardWidget::applyLook(bool animate)
{
    const Look look = targetLook();
    m_fill->setTarget(look.fill, animate);
    m_border->setTarget(look.border, animate);
    m_glow->setTarget(look.glow, animate);
    const double weight = m_options.selected ? 1.0 : 0.0;
    if (!animate)
        m_weight->setValue(weight);
    else if (weight > 0.0)
        m_weight->forward();
    else
        m_weight->reverse();

    const QColor accent = QColor::fromRgba(m_options.popular ? kGold : OrvaneColors::accent);
    const QString pillBorder = m_options.selected ? accent.name() : QStringLiteral("rgba(213,210,208,43)");
    for (QLabel *pill : m_pills)
        pill->setStyleSheet(QStringLiteral("#publishPlanPill { border: 1px solid %1; border-radius: 8px; padding: 2px 8px; }")
                                .arg(pillBorder));
    m_mark->setPixmap(OrvaneIcons::pixmap(
        m_options.selected ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"), 22,
        m_options.selected ? accent : QColor::fromRgba(OrvaneColors::faintText), devicePixelRatioF()));
    m_well->setEnabled(m_options.enabled);
    m_well->setMouseCursor(m_options.enabled ? std::optional<Qt::CursorShape>(Qt::PointingHandCursor) : std::nullopt);
    // Brings the shadow and the frame up to date now instead of waiting for an animation tick.
    showLook();
}

// The shadow lives only while it shows: an effect on every card would render
// each one off screen on every repaint.
void PublishPlanCardWidget::showLook()
{
    const QColor glow = m_glow->current();
    // Looks the effect up on the frame each time instead of storing a pointer, because the frame
    // owns it and deletes it when it is replaced.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(m_frame->graphicsEffect());
    // Tests the eased colour, not the target, so the shadow stays through a fade-out and is
    // removed once its alpha reaches zero.
    if (glow.alpha() > 0) {
        if (!shadow) {
            shadow = new QGraphicsDropShadowEffect(m_frame);
            shadow->setBlurRadius(24);
            shadow->setOffset(0, 4);
            m_frame->setGraphicsEffect(shadow);
        }
        shadow->setColor(glow);
    } else if (shadow) {
        m_frame->setGraphicsEffect(nullptr);
    }
    // Needed even without a shadow, since the frame picks up new fill and border values only when
    // it paints.
    m_frame->update();
}

} // namespace orvane
