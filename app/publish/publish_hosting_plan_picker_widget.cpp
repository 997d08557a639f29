/*
 * Draws a hosting checkout card: chips for billing period, mode and region, a grid of plan cards,
 * and a bar with the amount due. The widget never changes its own choice: a tap only calls back to
 * the owner, and the display changes when the owner passes new values to setValues. From there
 * applyValues updates chips, banner, cards and bar in one pass, rebuilding the cards only when the
 * set on offer or its prices may differ. Every tap handler checks the busy flag at the time of the
 * tap, so nothing is reported while a checkout is starting.
 */
#include "app/publish/publish_hosting_plan_picker_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/billing/hosting_plan_pricing_helper.h"
#include "app/platform/app_constant.h"
#include "app/project/create_project_wrap_layout.h"
#include "app/publish/publish_kit.h"
#include "app/publish/publish_plan_card_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The region chips are built in this order, and applyValues pairs chip i with entry i, so both
// must come from this one list.
const QStringList kPickerRegions{QStringLiteral("ams3"), QStringLiteral("lon1"), QStringLiteral("nyc1"),
                                 QStringLiteral("sfo3")};

// Ignores case and outer spaces, so " Dedicated " counts; any other text, an empty one included,
// is treated as shared when the mode chips are marked.
bool isDedicated(const QString &mode)
{
    return mode.trimmed().toLower() == QLatin1String("dedicated");
}

QString pickerSubtitle()
{
    return QStringLiteral("Your ") + AppConstant::productDomain() +
           QStringLiteral(" URL is included. Buy a plan to link a custom domain. Secure HTTPS is included for both.");
}

OrvaneOptionChip *pickerChip(const QString &label, std::function<void()> onTap, QWidget *parent)
{
    OrvaneOptionChip::Options options;
    options.label = label;
    return new OrvaneOptionChip(options, std::move(onTap), parent);
}

// Chips at their own widths; a row that is not centred wraps onto further
// lines when narrow rather than squeezing its labels.
QWidget *chipRow(const QList<OrvaneOptionChip *> &chips, QWidget *parent, bool centred)
{
    auto *row = new QWidget(parent);
    if (!centred) {
        auto *wrap = new CreateProjectWrapLayout(8, row);
        for (OrvaneOptionChip *chip : chips)
            wrap->addWidget(chip);
        return row;
    }
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Equal stretches before and after the chips share the spare width and keep them in the
    // middle.
    layout->addStretch(1);
    for (OrvaneOptionChip *chip : chips)
        layout->addWidget(chip);
    layout->addStretch(1);
    return row;
}

} // namespace

PublishHostingPlanPickerWidget::PublishHostingPlanPickerWidget(const Values &values, Callbacks callbacks,
                                                               QWidget *parent)
    : PublishSectionCardWidget(QStringLiteral("Site hosting"), pickerSubtitle(), parent),
      m_values(values),
      m_callbacks(std::move(callbacks))
{
    // Monthly must come first: applyValues addresses these chips by index, 0 for monthly and 1 for
    // yearly. The period is captured by value because the loop variable is gone when a tap
    // arrives.
    for (const BillingPeriod period : {BillingPeriod::monthly, BillingPeriod::yearly}) {
        m_periodChips << pickerChip(BillingPeriods::label(period), [this, period] {
            if (!m_values.busy && m_callbacks.onPeriod)
                m_callbacks.onPeriod(period);
        }, this);
    }
    addWidget(chipRow(m_periodChips, this, true));

    m_yearlyBanner = new QWidget(this);
    auto *banner = new QHBoxLayout(m_yearlyBanner);
    banner->setContentsMargins(0, 0, 0, 0);
    auto *check = new QLabel(m_yearlyBanner);
    check->setPixmap(OrvaneIcons::pixmap(QStringLiteral("check"), 16, QColor::fromRgba(publishGreen), devicePixelRatioF()));
    banner->addWidget(check);
    banner->addWidget(billingTextLabel(QStringLiteral("Yearly billing — you save 12% vs paying monthly."), m_yearlyBanner,
                                       12, 500, publishGreen),
                      1);
    addWidget(m_yearlyBanner);

    // Same index rule as the periods: 0 is shared, 1 is dedicated.
    for (const QString &mode : {QStringLiteral("shared"), QStringLiteral("dedicated")}) {
        m_modeChips << pickerChip(HostingFleetHelper::modeLabel(mode), [this, mode] {
            if (!m_values.busy && m_callbacks.onMode)
                m_callbacks.onMode(mode);
        }, this);
    }
    addWidget(chipRow(m_modeChips, this, false));
    for (const QString &region : kPickerRegions) {
        m_regionChips << pickerChip(HostingFleetHelper::regionPickerLabel(region), [this, region] {
            if (!m_values.busy && m_callbacks.onRegion)
                m_callbacks.onRegion(region);
        }, this);
    }
    addWidget(chipRow(m_regionChips, this, false));

    m_cardBox = new QWidget(this);
    m_cardGrid = new QGridLayout(m_cardBox);
    m_cardGrid->setContentsMargins(0, 0, 0, 0);
    m_cardGrid->setSpacing(12);
    addWidget(m_cardBox);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("publishCheckoutBar"));
    bar->setStyleSheet(QStringLiteral("#publishCheckoutBar { background: #1F2230; border: 1px solid rgba(213,210,208,43); "
                                      "border-radius: 12px; }"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(14, 12, 14, 12);
    barRow->setSpacing(12);
    barRow->addWidget(publishIconTile(QStringLiteral("rocket_launch"), bar, 36));
    auto *barText = new QVBoxLayout;
    barText->setSpacing(2);
    m_barTitle = billingTextLabel(QString(), bar, 14, 700, OrvaneColors::text);
    m_barLine = billingTextLabel(QString(), bar, 12, 400, OrvaneColors::mutedText);
    barText->addWidget(m_barTitle);
    barText->addWidget(m_barLine);
    barRow->addLayout(barText, 1);
    m_checkout = publishFilledButton(QString(), bar);
    connect(m_checkout, &OrvaneButton::clicked, this, [this] {
        if (!m_values.busy && m_callbacks.onCheckout)
            m_callbacks.onCheckout();
    });
    barRow->addWidget(m_checkout);
    addWidget(bar);

    // Must stay last, since it touches the chips, banner, card grid and bar made above, and fills
    // the texts left empty there.
    applyValues();
}

HostingPlanSpec PublishHostingPlanPickerWidget::planFor(const HostingFleetSize &size, const QString &mode)
{
    HostingPlanSpec plan;
    plan.id = size.slug;
    plan.label = HostingFleetHelper::sizeLabel(size.slug);
    plan.blurb = HostingFleetHelper::sizeAudience(size.slug);
    plan.monthlyUsd = size.monthlyUsd;
    plan.vcpu = size.vcpu;
    // Rounds to whole gigabytes but never shows 0: 2048 MB gives 2, while 256 MB is 0.25, rounds
    // to 0 and is raised to 1.
    plan.ramGb = std::clamp(int(std::round(size.ramMb / 1024.0)), 1, 999);
    // Disk and transfer both depend on the mode, and the two helpers take it in opposite argument
    // positions.
    plan.diskGb = int(HostingFleetHelper::siteDiskGb(size.diskGb, mode));
    plan.transferGbMonth = int(HostingFleetHelper::siteTransferGb(mode, size.transferGb));
    return plan;
}

// Looks for the chosen slug among the sizes offered for this mode and region. If a change of
// region drops that size, the first one offered stands in, so a card is still marked and the bar
// has a price.
HostingPlanSpec PublishHostingPlanPickerWidget::selectedPlan(const Values &values)
{
    const QList<HostingFleetSize> offered = HostingFleetHelper::visible(values.mode, values.region);
    for (const HostingFleetSize &size : offered) {
        if (size.slug == values.slug)
            return planFor(size, values.mode);
    }
    if (!offered.isEmpty())
        return planFor(offered.first(), values.mode);
    // Reached only when the mode and region offer no sizes at all; the plan id then supplies the
    // bar's label and price.
    return HostingPlanPricingHelper::requireById(values.planId);
}

void PublishHostingPlanPickerWidget::setValues(const Values &values)
{
    if (values == m_values)
        return;
    m_values = values;
    applyValues();
}

QList<OrvaneOptionChip *> PublishHostingPlanPickerWidget::chips() const
{
    return m_periodChips + m_modeChips + m_regionChips;
}

bool PublishHostingPlanPickerWidget::showsYearlyBanner() const
{
    // Asks whether the banner itself was hidden; isVisible() would also be false whenever a parent
    // is not on screen yet.
    return !m_yearlyBanner->isHidden();
}

void PublishHostingPlanPickerWidget::applyValues()
{
    const bool enabled = !m_values.busy;
    const bool yearly = m_values.period == BillingPeriod::yearly;
    m_periodChips[0]->setSelected(!yearly);
    m_periodChips[1]->setSelected(yearly);
    m_yearlyBanner->setVisible(yearly);
    const bool dedicated = isDedicated(m_values.mode);
    m_modeChips[0]->setSelected(!dedicated);
    m_modeChips[1]->setSelected(dedicated);
    // An exact comparison, so a region outside the list leaves every chip unselected.
    for (int i = 0; i < m_regionChips.size(); ++i)
        m_regionChips[i]->setSelected(kPickerRegions[i] == m_values.region);
    for (OrvaneOptionChip *chip : chips())
        chip->setChipEnabled(enabled);

    // Comes before the card loop below because it may replace everything in m_cards. Cards that
    // were kept get their selection and enabled state from that loop.
    rebuildCards();
    const HostingPlanSpec plan = selectedPlan(m_values);
    for (PublishPlanCardWidget *card : m_cards) {
        card->setSelected(card->options().plan.id == plan.id);
        card->setCardEnabled(enabled);
    }
    const QString due = plan.duePriceLabel(m_values.period);
    m_barTitle->setText(plan.label);
    m_barLine->setText((yearly ? QStringLiteral("Billed yearly · you pay ") : QStringLiteral("Billed monthly · you pay ")) +
                       due + QStringLiteral(" today"));
    m_checkout->setText(m_values.busy ? QStringLiteral("Starting checkout…") : QStringLiteral("Checkout · ") + due);
    m_checkout->setEnabled(enabled);
}

void PublishHostingPlanPickerWidget::rebuildCards()
{
    // Slug and busy are left out of the key on purpose of reuse: they change on existing cards
    // through setters. A tap on a card reports only a slug, so that change alone does not delete
    // the card being tapped.
    const QString key = m_values.mode + QLatin1Char('|') + m_values.region + QLatin1Char('|') +
                        BillingPeriods::toWire(m_values.period);
    if (key == m_cardsFor)
        return;
    m_cardsFor = key;
    // Deleting a card also takes it out of its parent and the grid, so no layout cleanup is needed
    // here.
    qDeleteAll(m_cards);
    m_cards.clear();
    // New cards start as they are to look: only later changes ease in.
    const QString chosen = selectedPlan(m_values).id;
    for (const HostingFleetSize &size : HostingFleetHelper::visible(m_values.mode, m_values.region)) {
        PublishPlanCardWidget::Options options;
        options.plan = planFor(size, m_values.mode);
        options.pills = {QString::number(options.plan.diskGb) + QStringLiteral(" GB for your site"),
                         QString::number(options.plan.transferGbMonth) + QStringLiteral(" GB visitor traffic / month")};
        options.period = m_values.period;
        options.popular = size.slug == popularSlug;
        options.selected = options.plan.id == chosen;
        options.enabled = !m_values.busy;
        // Copied for the tap handler, because size refers into a list that lives only as long as
        // this loop.
        const QString slug = size.slug;
        m_cards << new PublishPlanCardWidget(options, [this, slug] {
            if (!m_values.busy && m_callbacks.onSlug)
                m_callbacks.onSlug(slug);
        }, m_cardBox);
    }
    // The cards came after the checkout bar: Tab goes chips, cards, then Checkout.
    QList<QWidget *> order{m_regionChips.last()->inkWell()};
    // A widget created under a parent that is already on screen starts hidden, hence the explicit
    // show().
    for (PublishPlanCardWidget *card : m_cards) {
        card->show();
        order << card->inkWell();
    }
    order << m_checkout;
    publishChainTabs(order);
    // Zero matches neither possible column count, so placeCards cannot return early and the new
    // cards do get placed.
    m_columns = 0;
    placeCards();
}

// Does nothing while the column count is unchanged, which keeps the call on each resize cheap.
void PublishHostingPlanPickerWidget::placeCards()
{
    const int columns = width() >= twoColumnWidth ? 2 : 1;
    if (columns == m_columns)
        return;
    m_columns = columns;
    // This only takes the cards out of the grid; they stay alive as children of m_cardBox and are
    // added again below.
    for (PublishPlanCardWidget *card : m_cards)
        m_cardGrid->removeWidget(card);
    for (int i = 0; i < m_cards.size(); ++i) {
        // An odd last card fills its row: with three cards in two columns, index 2 lands in row 1,
        // column 0 and spans both columns. With four cards nothing spans.
        const bool lastAlone = columns == 2 && i == m_cards.size() - 1 && m_cards.size() % 2 == 1;
        m_cardGrid->addWidget(m_cards[i], i / columns, i % columns, 1, lastAlone ? 2 : 1);
    }
}

void PublishHostingPlanPickerWidget::resizeEvent(QResizeEvent *event)
{
    PublishSectionCardWidget::resizeEvent(event);
    placeCards();
}

} // namespace orvane
