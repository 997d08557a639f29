/*
 * Shows a support plan offer in a modal dialog and returns the user's choice to an awaiting
 * caller. The content widget keeps one selection of tier and period; a click on a card or chip
 * writes its half of it, and refresh() then brings the widgets in line. The action button emits
 * the selection, the builder's handler packs it into a variant map and pops that as the dialog's
 * answer, and the coroutine at the end turns the map back into a selection. Keys and wire texts
 * have to agree on both ends.
 */
#include "app/support/support_offer_dialog.h"

#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_helper.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QRgb kPremiumGold = 0xFFE6B450;

// The chips are checkable but belong to no button group, so nothing here makes them exclusive:
// refresh() sets both after each click, and a chip added without a line there would toggle on its
// own.
QAbstractButton *makeOfferChip(const QString &label, QWidget *parent)
{
    auto *chip = new QPushButton(label, parent);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAutoDefault(false);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { color: #D5D2D0; background: transparent; border: 1px solid rgba(213,210,208,0.17);"
        " border-radius: 14px; padding: 4px 14px; }"
        "QPushButton:checked { color: #F2F2F2; background: rgba(242,102,35,0.18); border-color: #F26623; }"));
    return chip;
}

// The returned builder runs when the dialog is built, so it captures the project name by value.
// Content and action button go into the same shell, because the content keeps writing the button's
// text.
DialogBuilder supportOfferBuilder(const QString &projectName)
{
    return [projectName](OrvaneModalRoute *route) -> QWidget * {
        auto *content = new SupportOfferContent;
        // The route is watched, not owned: the pointer turns null once the route is destroyed, and
        // a late choice is then dropped instead of reaching a dead object.
        QPointer<OrvaneModalRoute> target(route);
        QObject::connect(content, &SupportOfferContent::chosen, content, [target](SupportOfferSelection selection) {
            if (target)
                target->pop(QVariant(QVariantMap{{QStringLiteral("tier"), SupportTiers::toWire(selection.tier)},
                                                 {QStringLiteral("period"), BillingPeriods::toWire(selection.period)}}));
        });
        OrvaneDialogShellOptions shell;
        shell.title = QStringLiteral("Private support");
        shell.subtitle = projectName;
        shell.icon = QStringLiteral("support_agent");
        shell.iconColor = QColor::fromRgba(kPremiumGold);
        shell.maxWidth = 520;
        shell.content = content;
        shell.actions = QList<QWidget *>{content->actionButton()};
        return new OrvaneDialogShell(shell);
    };
}

} // namespace

SupportPlanCard::SupportPlanCard(Spec spec, QWidget *parent) : QAbstractButton(parent), m_spec(std::move(spec))
{
    // A checkable button flips on each click, even when it is already checked; refresh() puts the
    // mark back, so a second click on the chosen card leaves it chosen.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(m_spec.title);
    setAccessibleName(m_spec.title);
}

void SupportPlanCard::setShowsSaving(bool shows)
{
    m_showsSaving = shows;
    update();
}

// Has to keep pace with the offsets in paintEvent(), as the height is reckoned, not measured. Four
// features give 96 + 88 = 184; with a badge, the feature rows start at 14 + 16 + 26 + 34 = 90 and
// the last one ends at 90 + 66 + 18 = 174.
QSize SupportPlanCard::sizeHint() const { return {460, 96 + 22 * int(m_spec.features.size())}; }

void SupportPlanCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SupportPlanCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Draws the whole card by hand from the top down, with y as the upper edge of the current block. A
// change to what is drawn needs an update() call, as the setters and hover handlers make.
void SupportPlanCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = m_spec.highlighted ? QColor::fromRgba(kPremiumGold) : QColor::fromRgba(OrvaneColors::accent);
    // Pulled in by 1 px because a pen is centred on its path: the 1.5 px frame of a checked card
    // reaches 0.75 px outside the box and would be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setBrush(QColor::fromRgba(m_hovered ? OrvaneColors::hoverSurface : OrvaneColors::raisedSurface));
    painter.setPen(QPen(isChecked() ? accent : QColor::fromRgba(OrvaneColors::hairline), isChecked() ? 1.5 : 1));
    painter.drawRoundedRect(box, 12, 12);
    // The keyboard's place: a ring inside the frame, apart from the chosen mark.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(OrvaneColors::accent), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 10, 10);
    }

    double y = 14;
    QFont font = this->font();
    // Without a badge the 16 px step is skipped and the rest moves up: the icon row then starts at
    // 14 instead of 30.
    if (!m_spec.badge.isEmpty()) {
        font.setPixelSize(10);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(accent);
        painter.drawText(QRectF(16, y, width() - 32, 14), Qt::AlignLeft | Qt::AlignVCenter, m_spec.badge);
        y += 16;
    }
    OrvaneIcons::paint(painter, QRectF(16, y, 20, 20), m_spec.icon, 18, accent);
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(OrvaneColors::text));
    painter.drawText(QRectF(44, y, width() - 120, 20), Qt::AlignLeft | Qt::AlignVCenter, m_spec.title);
    // The choice mark: a filled check for the chosen plan, an empty circle.
    OrvaneIcons::paint(painter, QRectF(width() - 36, y, 20, 20),
                       isChecked() ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"), 20,
                       isChecked() ? accent : QColor::fromRgba(OrvaneColors::faintText));
    y += 26;

    font.setPixelSize(m_spec.highlighted ? 22 : 17);
    painter.setFont(font);
    painter.setPen(m_spec.highlighted ? accent : QColor::fromRgba(OrvaneColors::text));
    const QString price = m_spec.price + m_spec.unit;
    painter.drawText(QRectF(16, y, width() - 32, 28), Qt::AlignLeft | Qt::AlignVCenter, price);
    if (m_showsSaving) {
        // Measured with the font that drew the price, before a second font is set for the mark. A
        // price 90 px wide puts the mark at 16 + 90 + 10 = 116.
        const int priceWidth = QFontMetrics(font).horizontalAdvance(price);
        QFont mark = this->font();
        mark.setPixelSize(11);
        mark.setBold(true);
        painter.setFont(mark);
        painter.setPen(QColor::fromRgba(0xFF22C55E));
        painter.drawText(QRectF(16 + priceWidth + 10, y, 120, 28), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Save 12%"));
    }
    y += 34;

    // A fresh copy of the widget's font, so that the bold set for the title and price does not
    // carry into the feature rows.
    QFont line = this->font();
    line.setPixelSize(12);
    painter.setFont(line);
    painter.setPen(QColor::fromRgba(OrvaneColors::mutedText));
    for (const QString &feature : m_spec.features) {
        painter.drawText(QRectF(16, y, width() - 32, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("• ") + feature);
        y += 22;
    }
}

SupportOfferContent::SupportOfferContent(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *heading = new QLabel(QStringLiteral("Get help faster on this project"), this);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: #F2F2F2; font-size: 17px; font-weight: 600;"));
    auto *line = new QLabel(
        QStringLiteral("Premium support is a direct line to our team — ideal when you’re shipping or stuck."), this);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.8); font-size: 13px;"));
    layout->addWidget(heading);
    layout->addWidget(line);

    m_chips = new QWidget(this);
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->addStretch();
    m_monthly = makeOfferChip(QStringLiteral("Monthly"), m_chips);
    m_yearly = makeOfferChip(QStringLiteral("Yearly"), m_chips);
    chipRow->addWidget(m_monthly);
    chipRow->addWidget(m_yearly);
    chipRow->addStretch();
    // Hidden with the community plan, the chips keep their room so the
    // cards below do not jump.
    QSizePolicy keep = m_chips->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_chips->setSizePolicy(keep);
    layout->addWidget(m_chips);

    // The spec is filled by position and its first four fields are all strings, so reordering them
    // in Spec would still compile and put the texts in the wrong places. The price given here
    // lasts only until refresh() sets it from the selection.
    m_premium = new SupportPlanCard({QStringLiteral("Premium support"),
                                     QStringLiteral("support_agent"),
                                     premiumPrice(BillingPeriod::monthly),
                                     QStringLiteral("/mo"),
                                     {QStringLiteral("Response within 30 minutes"),
                                      QStringLiteral("Private channel for this project"),
                                      QStringLiteral("Store listing maintenance included"),
                                      QStringLiteral("Same team that handles store deploys")},
                                     QStringLiteral("Recommended"),
                                     true},
                                    this);
    m_community = new SupportPlanCard({QStringLiteral("Community"),
                                       QStringLiteral("forum"),
                                       QStringLiteral("Free"),
                                       QString(),
                                       {QStringLiteral("Shared support queue"),
                                        QStringLiteral("Typical response within 48 hours")},
                                       QString(),
                                       false},
                                      this);
    layout->addWidget(m_premium);
    layout->addWidget(m_community);

    // A child until the dialog frame takes it into its action bar.
    m_action = new OrvaneButton(QString(), ThemeHelper::instance().darkTheme().filledButton, this);

    // Each handler changes one half of the selection and keeps the other: Yearly, then Community,
    // then Premium comes back to Yearly. They listen to clicked, which setChecked() does not emit,
    // so refresh() cannot call back into them.
    connect(m_premium, &QAbstractButton::clicked, this, [this] {
        m_selection.tier = SupportTier::premium;
        refresh();
    });
    connect(m_community, &QAbstractButton::clicked, this, [this] {
        m_selection.tier = SupportTier::free;
        refresh();
    });
    connect(m_monthly, &QAbstractButton::clicked, this, [this] {
        m_selection.period = BillingPeriod::monthly;
        refresh();
    });
    connect(m_yearly, &QAbstractButton::clicked, this, [this] {
        m_selection.period = BillingPeriod::yearly;
        refresh();
    });
    // The selection is read at the moment of the click. With the community plan it still carries
    // the period last picked.
    connect(m_action, &QAbstractButton::clicked, this, [this] { Q_EMIT chosen(m_selection); });
    // Has to come after the cards, chips and button exist, since it writes to them; it also gives
    // the button, created without text, its first label.
    refresh();
}

QString SupportOfferContent::premiumPrice(BillingPeriod period)
{
    return BillingConstantsHelper::formatUsd(BillingConstantsHelper::displayMonthlyUsd(period, kPremiumMonthlyUsd));
}

// The premium card keeps the price of the chosen period even while the community plan is selected,
// but its saving mark needs both premium and yearly.
void SupportOfferContent::refresh()
{
    const bool premium = m_selection.tier == SupportTier::premium;
    const bool yearly = m_selection.period == BillingPeriod::yearly;
    m_premium->setChecked(premium);
    m_community->setChecked(!premium);
    m_monthly->setChecked(!yearly);
    m_yearly->setChecked(yearly);
    m_chips->setVisible(premium);
    const QString price = premiumPrice(m_selection.period);
    m_premium->setPrice(price);
    m_premium->setShowsSaving(premium && yearly);
    m_action->setText(premium ? QStringLiteral("Subscribe · ") + price + QStringLiteral("/mo")
                              : QStringLiteral("Continue with Community"));
}

QCoro::Task<std::optional<SupportOfferSelection>> showSupportOfferDialog(QWidget *context, QString projectName)
{
    const DialogBuilder builder = supportOfferBuilder(projectName);
    const std::optional<QVariant> answer = co_await showAppDialog(context, builder);
    // An answer that is not a map counts as closing without a choice, just like no answer at all.
    if (!answer || answer->typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap map = answer->toMap();
    co_return SupportOfferSelection{SupportTiers::fromString(map.value(QStringLiteral("tier")).toString()),
                                    BillingPeriods::fromWire(map.value(QStringLiteral("period")).toString())};
}

} // namespace orvane
