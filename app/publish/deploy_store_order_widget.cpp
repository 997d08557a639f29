/*
 * Runs a three-step order form for store submission: platforms, then stores, then a review with
 * price and payment. Taps change the chosen platforms, stores, account mode or maintenance and
 * then ask for a queued rebuild, which replaces the step indicator, total strip and step body
 * while the title, buttons and credentials box live on. The price is never stored: quote() works
 * it out from the current choices each time it is needed, and the button states follow from it.
 * Payment runs as a coroutine that may outlast the page, so it works on local copies and checks
 * that the widget still exists before touching it again.
 */
#include "app/publish/deploy_store_order_widget.h"

#include "app/account/controller_account.h"
#include "app/billing/billing_text_label.h"
#include "app/billing/hosted_checkout.h"
#include "app/billing/token_checkout_launch.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/product_analytics_helper.h"
#include "app/publish/publish_kit.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/support/controller_support.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

// Both strings go to analytics only: the kind labels the deploy events, the purpose labels the
// checkout events.
const QString kDeployKind = QStringLiteral("store");
const QString kDeployPurpose = QStringLiteral("deploy_store");
// The position in this list is the step number held in m_step. A further label would also need the
// upper bound in goToStep(), the cases in canAdvanceFromStep() and the last-step tests in
// refreshButtons() and rebuild() to move with it.
const QStringList kStepLabels{QStringLiteral("Platforms"), QStringLiteral("Stores"), QStringLiteral("Review")};

QString usd(double amount)
{
    return BillingConstantsHelper::formatUsd(amount);
}

// The leading space is part of the result, so callers append it straight to the number: 1 gives "1
// store", 3 gives "3 stores", and 0 also takes the plural.
QString storesWord(int n)
{
    return n == 1 ? QStringLiteral(" store") : QStringLiteral(" stores");
}

// A tappable row: a state icon, a title and an optional muted line. With a
// `subject` icon (what the row stands for, a platform) that icon leads and
// the state icon closes the row.
OrvaneInkWell *choiceTile(const QString &icon, bool selected, const QString &title, const QString &subline,
                          const QString &trailing, QWidget *parent, std::function<void()> onTap,
                          const QString &subject = QString())
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("deployChoice"));
    // The object-name selector keeps background and border on the frame itself; a rule without it
    // would cascade to the labels inside.
    frame->setStyleSheet(QStringLiteral("#deployChoice { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(selected ? QStringLiteral("#2E2A33") : QStringLiteral("#242736"),
                                  selected ? QStringLiteral("#F26623") : QStringLiteral("rgba(213,210,208,43)")));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *mark = new QLabel(frame);
    mark->setPixmap(OrvaneIcons::pixmap(icon, 20, QColor::fromRgba(selected ? OrvaneColors::accent : OrvaneColors::faintText),
                                        parent ? parent->devicePixelRatioF() : 1.0));
    // The state icon is created once but placed in one of two spots: first in the row here, or
    // last, after the texts and trailing label, when a subject icon takes the lead.
    if (subject.isEmpty())
        row->addWidget(mark, 0, Qt::AlignTop);
    else
        row->addWidget(publishIconTile(subject, frame, 32));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(billingTextLabel(title, frame, 13, selected ? 700 : 600, OrvaneColors::text));
    if (!subline.isEmpty())
        texts->addWidget(billingTextLabel(subline, frame, 11, 400, OrvaneColors::mutedText));
    row->addLayout(texts, 1);
    if (!trailing.isEmpty())
        row->addWidget(billingTextLabel(trailing, frame, 13, 600, OrvaneColors::text));
    if (!subject.isEmpty())
        row->addWidget(mark, 0, Qt::AlignVCenter);
    // The well is the receiver of its own connection, so the tap handler goes away together with
    // the tile when a rebuild deletes it.
    auto *well = new OrvaneInkWell(frame, parent);
    well->setBorderRadius(12);
    well->setAccessibleName(title);
    QObject::connect(well, &OrvaneInkWell::tapped, well, std::move(onTap));
    return well;
}

QWidget *sectionHeader(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(billingTextLabel(title, box, 15, 700, OrvaneColors::text));
    column->addWidget(billingTextLabel(subtitle, box, 12, 400, OrvaneColors::mutedText));
    return box;
}

// The Review body scrolls within the page.
QWidget *scrolledReview(QWidget *content, QWidget *parent)
{
    // A resizable scroll area lets the content follow the page width, so only its height has to
    // scroll. setWidget() takes ownership of the content: deleting the scroll area, which becomes
    // m_body on the review step, deletes the whole review.
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// Emphasised rows are the totals; they get bold text and the full text colour in place of the
// muted label.
void addSummaryRow(QVBoxLayout *column, QWidget *parent, const QString &label, double amount, bool emphasised)
{
    auto *row = new QHBoxLayout;
    row->addWidget(billingTextLabel(label, parent, 13, emphasised ? 700 : 400,
                                    emphasised ? OrvaneColors::text : OrvaneColors::mutedText),
                   1);
    row->addWidget(billingTextLabel(usd(amount), parent, 13, emphasised ? 700 : 500, OrvaneColors::text));
    column->addLayout(row);
}

} // namespace

// Builds the parts that survive every rebuild: two heading labels at column positions 0 and 1, the
// button row at the end, and the credentials box, which is kept out of the column. rebuild()
// relies on those two leading positions.
DeployStoreOrderWidget::DeployStoreOrderWidget(const ProjectModel &project, QWidget *parent)
    : QWidget(parent), m_project(project)
{
    // Maintenance starts switched on unless Premium Support already covers it.
    m_includeMaintenance = !premiumSupportAbsorbsMaintenance();
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(14);
    m_column->addWidget(billingTextLabel(QStringLiteral("Submit to app stores"), this, 22, 700, OrvaneColors::text));
    m_column->addWidget(billingTextLabel(project.name, this, 13, 400, OrvaneColors::mutedText));

    m_credentials = new OrvaneTextController(QString(), this);
    // Parented to the page and not to a step body, so the typed text outlives rebuilds and
    // switches of account mode. buildReview() borrows the box, rebuild() takes it back.
    m_credentialsBox = new QWidget(this);
    auto *credentialsColumn = new QVBoxLayout(m_credentialsBox);
    credentialsColumn->setContentsMargins(0, 4, 0, 0);
    credentialsColumn->setSpacing(6);
    credentialsColumn->addWidget(billingTextLabel(QStringLiteral("Account credentials"), m_credentialsBox, 13, 700,
                                                  OrvaneColors::text));
    credentialsColumn->addWidget(billingTextLabel(QStringLiteral("Required for each store you selected — include full "
                                                                 "sign-in details so we can submit on your accounts."),
                                                  m_credentialsBox, 12, 400, OrvaneColors::mutedText));
    m_credentialsField = new OrvaneTextField(m_credentials, m_credentialsBox);
    m_credentialsField->setMinLines(5).setMaxLines(10).setSubmitOnEnter(false);
    FieldDecoration decoration = ThemeHelper::instance().darkTheme().inputDecoration;
    decoration.hintText = QStringLiteral("Per store: account email, password, 2FA/recovery codes, and console URLs (Play "
                                         "Console, App Store Connect, etc.).");
    m_credentialsField->setDecoration(decoration);
    // Typing can only change whether Pay is allowed, so the buttons are refreshed without a
    // rebuild, which would move the field while the user writes in it.
    connect(m_credentialsField, &OrvaneTextField::changed, this, [this] { refreshButtons(); });
    credentialsColumn->addWidget(m_credentialsField);
    credentialsColumn->addWidget(billingTextLabel(QStringLiteral("Sent securely with your order. Do not share here if "
                                                                 "you prefer to use the support ticket only after payment."),
                                                  m_credentialsBox, 11, 400, OrvaneColors::faintText));
    m_credentialsBox->hide();

    auto *buttons = new QHBoxLayout;
    m_back = publishTextButton(QStringLiteral("Back"), this, OrvaneColors::mutedText);
    connect(m_back, &OrvaneButton::clicked, this, [this] { goToStep(m_step - 1); });
    m_continue = publishFilledButton(QStringLiteral("Continue"), this);
    // The gate is checked again at click time, so moving on does not depend on the button having
    // been disabled in time.
    connect(m_continue, &OrvaneButton::clicked, this, [this] {
        if (canAdvanceFromStep(m_step))
            goToStep(m_step + 1);
    });
    m_pay = publishFilledButton(QStringLiteral("Pay"), this);
    connect(m_pay, &OrvaneButton::clicked, this, [this] { spawn(payAndCheckout(), "DeployStoreOrder.pay"); });
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_pay);
    m_column->addLayout(buttons);
    // Must come last: rebuild() uses the credentials box, and refreshButtons() dereferences all
    // three buttons.
    rebuild();
}

// The single test for whether maintenance is covered by the support tier. The quote, the total
// strip and the review all ask it, so price and wording stay in step.
bool DeployStoreOrderWidget::premiumSupportAbsorbsMaintenance() const
{
    return m_project.supportTier == SupportTier::premium;
}

// Gives no value while no store is chosen; callers treat that as "nothing to pay for". Maintenance
// is forced off for premium projects even if m_includeMaintenance is true, so the flag alone does
// not tell what is charged: read includeMaintenance from the quote.
std::optional<DeployStoreQuote> DeployStoreOrderWidget::quote() const
{
    if (m_channels.isEmpty())
        return std::nullopt;
    return DeployStorePricingHelper::quote(m_channels, m_includeMaintenance && !premiumSupportAbsorbsMaintenance(),
                                           m_maintenancePeriod, m_accountMode);
}

// Only tests that something other than whitespace was typed; the content is not checked against
// the chosen stores.
bool DeployStoreOrderWidget::credentialsProvided() const
{
    return !m_credentials->text().trimmed().isEmpty();
}

// Credentials are demanded only in the mode where the user supplies existing accounts. In the
// other modes an empty field does not hold up payment.
bool DeployStoreOrderWidget::canPay() const
{
    return quote() && !m_busy &&
           (m_accountMode != DeployStoreAccountMode::existingProvideCredentials || credentialsProvided());
}

// Each chosen platform needs a chosen store of its own: with Android and iOS picked and only an
// Android store selected, the inner search fails for iOS and the result is false. The empty check
// matters because all_of over no platforms would be true.
bool DeployStoreOrderWidget::hasStoreForEveryPlatform() const
{
    if (m_platforms.isEmpty() || m_channels.isEmpty())
        return false;
    return std::all_of(m_platforms.begin(), m_platforms.end(), [this](DeployTargetPlatform platform) {
        return std::any_of(m_channels.begin(), m_channels.end(),
                           [platform](DeployStoreChannel c) { return DeployStoreChannels::platform(c) == platform; });
    });
}

// Decides whether Continue is enabled. Step 2 is the last one, where Continue is hidden and
// goToStep() refuses to go further.
bool DeployStoreOrderWidget::canAdvanceFromStep(int step) const
{
    switch (step) {
    case 0:
        return !m_platforms.isEmpty();
    case 1:
        return hasStoreForEveryPlatform();
    case 2:
        return bool(quote());
    default:
        return false;
    }
}

// Collects the stores of the chosen platforms and sorts them by label, so the order platforms were
// tapped in does not show, except between equal labels, which the stable sort leaves as they were.
// QString's operator< compares character codes, not locale order.
QList<DeployStoreChannel> DeployStoreOrderWidget::availableChannels() const
{
    QList<DeployStoreChannel> channels;
    for (const DeployTargetPlatform platform : m_platforms)
        channels << DeployStoreChannels::forPlatform(platform);
    std::stable_sort(channels.begin(), channels.end(), [](DeployStoreChannel a, DeployStoreChannel b) {
        return DeployStoreChannels::label(a) < DeployStoreChannels::label(b);
    });
    return channels;
}

// Removing a platform also drops its chosen stores. Otherwise they would stay in m_channels with
// no tile on the stores step to untick them, and would still be priced and ordered. Adding the
// platform again therefore starts with none of its stores chosen.
void DeployStoreOrderWidget::togglePlatform(DeployTargetPlatform platform)
{
    if (m_platforms.contains(platform)) {
        m_platforms.removeAll(platform);
        m_channels.removeIf([platform](DeployStoreChannel c) { return DeployStoreChannels::platform(c) == platform; });
    } else {
        m_platforms << platform;
    }
    scheduleRebuild();
}

// New stores go to the end, so m_channels is in tap order, and that is the order the quote is
// given.
void DeployStoreOrderWidget::toggleChannel(DeployStoreChannel channel)
{
    if (m_channels.contains(channel))
        m_channels.removeAll(channel);
    else
        m_channels << channel;
    scheduleRebuild();
}

void DeployStoreOrderWidget::setAccountMode(DeployStoreAccountMode mode)
{
    m_accountMode = mode;
    scheduleRebuild();
}

// The billing period is left alone, so answering "No" and then "Yes" brings back the period chosen
// before.
void DeployStoreOrderWidget::setIncludeMaintenance(bool include)
{
    m_includeMaintenance = include;
    scheduleRebuild();
}

void DeployStoreOrderWidget::setMaintenancePeriod(BillingPeriod period)
{
    m_maintenancePeriod = period;
    scheduleRebuild();
}

// Ignores the request while a payment is being started, so the review stays in place until it
// ends. Numbers outside 0 to 2 are ignored too, which lets Back and Continue pass m_step - 1 and
// m_step + 1 without their own range checks.
void DeployStoreOrderWidget::goToStep(int step)
{
    if (m_busy || step < 0 || step > 2)
        return;
    m_step = step;
    scheduleRebuild();
}

// Puts the rebuild off until control is back in the event loop. The flag merges requests: two
// changes before the queued call runs cause one rebuild, which reads the state as it is by then.
// With this widget as context, the queued call is dropped if the widget is destroyed first.
void DeployStoreOrderWidget::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    // The tile that was tapped is part of what the rebuild replaces.
    QMetaObject::invokeMethod(this, [this] { flushRebuild(); }, Qt::QueuedConnection);
}

// Does nothing when no rebuild is pending, so an extra call is harmless. The flag is cleared
// before rebuild() so that a request raised during it, for example by a resize, is queued and not
// lost.
void DeployStoreOrderWidget::flushRebuild()
{
    if (!m_rebuildScheduled)
        return;
    m_rebuildScheduled = false;
    rebuild();
}

// Swaps the indicator, strip and body for new ones made from the current state. The order matters:
// note the focus, rescue the credentials box, retire the old widgets, build and insert the new
// ones, refresh the buttons, then set the tab order and focus.
void DeployStoreOrderWidget::rebuild()
{
    // Read before anything is hidden, because hiding the focused widget moves the focus elsewhere.
    const QString focus = publishFocusKey(this);
    // On the review step the box is a child of the old body and would be deleted with it. Taking
    // it back first keeps the field and its text.
    m_credentialsBox->setParent(this);
    m_credentialsBox->hide();
    // All three are null on the first run, and the strip is null whenever it was not drawn. Old
    // widgets are only hidden here; they stay in the column until the event loop deletes them.
    for (QWidget *old : {m_indicator, m_strip, m_body}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    // The strip is not rebuilt on every step. A pointer left over here would be shown again below
    // and scheduled for deletion again next time.
    m_strip = nullptr;
    // New widgets go in right after the two heading labels, ahead of any retired ones. The
    // indicator takes position 2; the body takes 3, or 4 when the strip sits between them.
    int at = 2;
    m_indicator = buildIndicator();
    m_column->insertWidget(at++, m_indicator);
    const std::optional<DeployStoreQuote> offer = quote();
    if (m_step == 2 && offer) {
        m_strip = buildTotalStrip(*offer);
        m_column->insertWidget(at++, m_strip);
    }
    m_body = m_step == 0 ? buildPlatforms() : m_step == 1 ? buildStores() : buildReview();
    m_column->insertWidget(at, m_body, 1);
    // Shown explicitly so that the new step is visible before its tab order is chained and focus
    // is restored.
    for (QWidget *built : {m_indicator, m_strip, m_body}) {
        if (built)
            built->show();
    }
    refreshButtons();
    // The step was built after the buttons under it: Tab reaches it first.
    publishChainTabs(publishTabStops(m_body) + QList<QWidget *>{m_back, m_continue, m_pay});
    publishRestoreFocus(this, focus);
}

// Brings the three buttons in line with step, choices, credentials and busy state without touching
// the step body. That makes it cheap enough for each keystroke, and usable while a checkout is
// starting.
void DeployStoreOrderWidget::refreshButtons()
{
    m_back->setVisible(m_step > 0);
    m_back->setEnabled(!m_busy);
    m_continue->setVisible(m_step < 2);
    m_continue->setEnabled(canAdvanceFromStep(m_step));
    m_pay->setVisible(m_step == 2);
    const std::optional<DeployStoreQuote> offer = quote();
    // Busy wins over the price, and the amount appears only when there is a quote.
    m_pay->setText(m_busy ? QStringLiteral("Starting checkout…")
                   : offer ? QStringLiteral("Pay ") + usd(offer->totalUsd)
                           : QStringLiteral("Pay"));
    m_pay->setEnabled(canPay());
}

// Rebuilds only when the width crosses the limit, not on each pixel: going from 359 to 360 turns
// one column into two, while 400 to 500 changes nothing. Other steps need no check, as
// buildPlatforms() measures the width afresh when the user returns.
void DeployStoreOrderWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The platform tiles stand two to a row from 360 wide on.
    if (m_step == 0 && m_platformColumns != (width() >= 360 ? 2 : 1))
        scheduleRebuild();
}

// Draws numbered dots joined by lines. On step 1 the first dot is a filled tick, the second an
// outlined "2" and the third a faint "3".
QWidget *DeployStoreOrderWidget::buildIndicator()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (int i = 0; i < kStepLabels.size(); ++i) {
        if (i > 0) {
            auto *connector = new QWidget(box);
            connector->setFixedHeight(2);
            connector->setMinimumWidth(24);
            connector->setAutoFillBackground(true);
            QPalette palette = connector->palette();
            // The connector before dot i belongs to step i - 1, so it is coloured once that step
            // is reached. On step 1 the line from dot 0 is accented (0 < 1) and the next is not (1
            // < 1 fails). The palette colour is painted only because auto-fill is on.
            palette.setColor(QPalette::Window,
                             QColor::fromRgba(i - 1 < m_step ? OrvaneColors::accent : OrvaneColors::hairline));
            connector->setPalette(palette);
            row->addWidget(connector, 1);
        }
        const bool done = i < m_step;
        const bool current = i == m_step;
        auto *dot = new QVBoxLayout;
        dot->setSpacing(4);
        auto *mark = billingTextLabel(done ? QStringLiteral("✓") : QString::number(i + 1), box, 12, 700,
                                      current || done ? OrvaneColors::text : OrvaneColors::faintText);
        mark->setObjectName(QStringLiteral("deployStepDot"));
        mark->setAlignment(Qt::AlignCenter);
        mark->setFixedSize(26, 26);
        // A radius of 13 is half the fixed 26 pixel side, which makes the square a circle.
        mark->setStyleSheet(QStringLiteral("#deployStepDot { border: 2px solid %1; border-radius: 13px; background: %2; }")
                                .arg(current || done ? QStringLiteral("#F26623") : QStringLiteral("rgba(213,210,208,43)"),
                                     done ? QStringLiteral("#F26623") : QStringLiteral("transparent")));
        dot->addWidget(mark, 0, Qt::AlignHCenter);
        dot->addWidget(billingTextLabel(kStepLabels[i], box, 11, current ? 700 : 500,
                                        current ? OrvaneColors::text : OrvaneColors::faintText),
                       0, Qt::AlignHCenter);
        row->addLayout(dot);
    }
    return box;
}

QWidget *DeployStoreOrderWidget::buildTotalStrip(const DeployStoreQuote &offer)
{
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("deployTotalStrip"));
    strip->setStyleSheet(QStringLiteral("#deployTotalStrip { background: rgba(242,102,35,28); border: 1px solid "
                                        "rgba(242,102,35,90); border-radius: 12px; }"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(publishIconTile(QStringLiteral("payments"), strip, 32));
    auto *texts = new QVBoxLayout;
    texts->addWidget(billingTextLabel(QStringLiteral("Total due today"), strip, 12, 500, OrvaneColors::mutedText));
    texts->addWidget(billingTextLabel(usd(offer.totalUsd), strip, 22, 700, OrvaneColors::text));
    const int n = int(offer.channels.size());
    QString line = QString::number(n) + (n == 1 ? QStringLiteral(" store") : QStringLiteral(" stores"));
    // Asked before the quote's own flag: for premium projects quote() turns includeMaintenance
    // off, so the last branch would otherwise call the order a one-time submission.
    if (premiumSupportAbsorbsMaintenance())
        line += QStringLiteral(" · maintenance included with Premium Support");
    else if (offer.includeMaintenance)
        line += QStringLiteral(" · maintenance included");
    else
        line += QStringLiteral(" · one-time submission");
    texts->addWidget(billingTextLabel(line, strip, 12, 400, OrvaneColors::mutedText));
    row->addLayout(texts, 1);
    return strip;
}

QWidget *DeployStoreOrderWidget::buildPlatforms()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionHeader(QStringLiteral("Choose platforms"),
                                    QStringLiteral("We build release binaries and submit on your behalf."), box));
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    const bool twoColumns = width() >= 360;
    // Remembers the layout actually drawn, for resizeEvent() to compare with.
    m_platformColumns = twoColumns ? 2 : 1;
    int i = 0;
    for (const DeployTargetPlatform platform : DeployTargetPlatforms::all()) {
        const bool selected = m_platforms.contains(platform);
        OrvaneInkWell *tile = choiceTile(selected ? QStringLiteral("check_circle") : QStringLiteral("add_circle_outline"),
                                         selected, DeployTargetPlatforms::label(platform), QString(), QString(), box,
                                         [this, platform] { togglePlatform(platform); },
                                         DeployTargetPlatforms::icon(platform));
        // With two columns, tiles 0 to 3 land at (0,0), (0,1), (1,0) and (1,1); with one column
        // the index is simply the row.
        grid->addWidget(tile, twoColumns ? i / 2 : i, twoColumns ? i % 2 : 0);
        ++i;
    }
    column->addLayout(grid);
    if (m_platforms.isEmpty())
        column->addWidget(billingTextLabel(QStringLiteral("Pick at least one platform to continue."), box, 12, 400,
                                           OrvaneColors::mutedText));
    column->addStretch(1);
    return box;
}

// Groups the stores under their platform. The groups follow the catalogue's platform order, not
// tap order, while stores inside a group keep the label order from availableChannels().
QWidget *DeployStoreOrderWidget::buildStores()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionHeader(QStringLiteral("Choose stores"),
                                    QStringLiteral("Pick at least one store per platform you selected on the previous step."),
                                    box));
    const QList<DeployStoreChannel> available = availableChannels();
    for (const DeployTargetPlatform platform : DeployTargetPlatforms::all()) {
        QList<DeployStoreChannel> group;
        for (const DeployStoreChannel channel : available) {
            if (DeployStoreChannels::platform(channel) == platform)
                group << channel;
        }
        // Platforms the user did not choose have no available stores, so they get no heading.
        if (group.isEmpty())
            continue;
        column->addWidget(billingTextLabel(DeployTargetPlatforms::label(platform).toUpper(), box, 11, 700,
                                           OrvaneColors::faintText));
        const bool none = std::none_of(group.begin(), group.end(), [this](DeployStoreChannel c) { return m_channels.contains(c); });
        // Names the platform that holds the user up: as long as one group shows this hint,
        // hasStoreForEveryPlatform() is false and Continue stays disabled.
        if (none)
            column->addWidget(billingTextLabel(QStringLiteral("Select at least one store for ") +
                                                   DeployTargetPlatforms::label(platform) + QStringLiteral("."),
                                               box, 12, 500, OrvaneColors::amber));
        for (const DeployStoreChannel channel : group) {
            const bool selected = m_channels.contains(channel);
            column->addWidget(choiceTile(selected ? QStringLiteral("check_circle") : QStringLiteral("add_circle_outline"),
                                         selected, DeployStoreChannels::label(channel), QString(),
                                         usd(DeployStorePricingHelper::oneTimeUsdFor(channel)), box,
                                         [this, channel] { toggleChannel(channel); }));
        }
    }
    column->addStretch(1);
    return box;
}

// Lays out account choice, price summary and maintenance choice from one quote, so the amounts on
// the page agree with each other. Each choice tile changes the state and triggers a rebuild, which
// computes a new quote.
QWidget *DeployStoreOrderWidget::buildReview()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const std::optional<DeployStoreQuote> offer = quote();
    // Covers a review without any store. The return leaves before the quote is dereferenced
    // further down.
    if (!offer) {
        column->addWidget(billingTextLabel(QStringLiteral("Select at least one store to continue."), box, 13, 400,
                                           OrvaneColors::mutedText));
        return box;
    }
    const int n = int(offer->channels.size());
    column->addWidget(sectionHeader(QStringLiteral("Order summary"), QStringLiteral("Review fees before checkout."), box));

    auto *accounts = new QFrame(box);
    auto *accountsColumn = new QVBoxLayout(accounts);
    accountsColumn->setContentsMargins(0, 0, 0, 0);
    accountsColumn->setSpacing(6);
    accountsColumn->addWidget(billingTextLabel(QStringLiteral("Store accounts"), accounts, 14, 700, OrvaneColors::text));
    accountsColumn->addWidget(billingTextLabel(QStringLiteral("Tell us if you already have Play Console, App Store "
                                                              "Connect, etc."),
                                               accounts, 12, 400, OrvaneColors::mutedText));
    const bool createNew = m_accountMode == DeployStoreAccountMode::createNew;
    accountsColumn->addWidget(choiceTile(
        createNew ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"), createNew,
        QStringLiteral("Create store accounts for me (+") + usd(DeployStorePricingHelper::accountSetupUsdPerStore) +
            QStringLiteral("/store)"),
        QStringLiteral("Adds ") + usd(n * DeployStorePricingHelper::accountSetupUsdPerStore) + QStringLiteral(" for ") +
            QString::number(n) + QStringLiteral(" store(s)."),
        QString(), accounts, [this] { setAccountMode(DeployStoreAccountMode::createNew); }));
    const bool existing = m_accountMode == DeployStoreAccountMode::existingProvideCredentials;
    accountsColumn->addWidget(choiceTile(
        existing ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"), existing,
        QStringLiteral("I already have accounts"), QString(), QString(), accounts,
        [this] { setAccountMode(DeployStoreAccountMode::existingProvideCredentials); }));
    if (existing) {
        // Lends the shared box to this step; rebuild() takes it back before the body is deleted.
        // It needs an explicit show() because rebuild() hid it.
        m_credentialsBox->setParent(accounts);
        accountsColumn->addWidget(m_credentialsBox);
        m_credentialsBox->show();
    }
    column->addWidget(accounts);

    auto *summary = new QFrame(box);
    summary->setObjectName(QStringLiteral("deploySummary"));
    summary->setStyleSheet(QStringLiteral("#deploySummary { background: #1F2230; border: 1px solid rgba(213,210,208,43); "
                                          "border-radius: 12px; }"));
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 12, 14, 12);
    summaryColumn->setSpacing(6);
    for (const DeployStoreChannel channel : offer->channels)
        addSummaryRow(summaryColumn, summary, DeployStoreChannels::label(channel),
                      DeployStorePricingHelper::oneTimeUsdFor(channel), false);
    summaryColumn->addWidget(publishDivider(summary));
    addSummaryRow(summaryColumn, summary, QStringLiteral("Submission total"), offer->oneTimeUsd, true);
    if (offer->accountSetupUsd > 0)
        addSummaryRow(summaryColumn, summary, QStringLiteral("Account setup (") + QString::number(n) + QStringLiteral(" stores)"),
                      offer->accountSetupUsd, false);
    // An empty period compares unequal to yearly and would read as monthly.
    if (offer->includeMaintenance)
        addSummaryRow(summaryColumn, summary,
                      offer->maintenancePeriod == BillingPeriod::yearly ? QStringLiteral("Store maintenance (yearly)")
                                                                        : QStringLiteral("Store maintenance (monthly)"),
                      offer->maintenanceUsd, false);
    // A closing total appears only when setup or maintenance was added; with neither, "Submission
    // total" is the last row.
    if (offer->accountSetupUsd > 0 || offer->includeMaintenance) {
        summaryColumn->addWidget(publishDivider(summary));
        addSummaryRow(summaryColumn, summary, QStringLiteral("Total due today"), offer->totalUsd, true);
    }
    column->addWidget(summary);

    // Premium projects leave here, so they never see the maintenance tiles or period chips.
    if (premiumSupportAbsorbsMaintenance()) {
        column->addWidget(billingTextLabel(QStringLiteral("Premium Support includes store listing maintenance — no extra ") +
                                               usd(DeployStorePricingHelper::maintenanceUsdPerStoreMonth) +
                                               QStringLiteral("/mo fee."),
                                           box, 12, 500, OrvaneColors::mutedText));
        column->addStretch(1);
        return scrolledReview(box, this);
    }
    column->addWidget(billingTextLabel(QStringLiteral("Store maintenance"), box, 14, 700, OrvaneColors::text));
    column->addWidget(billingTextLabel(QStringLiteral("Choose whether to add ongoing listing care and updates."), box, 12,
                                       400, OrvaneColors::mutedText));
    // A monthly price per store, multiplied by the store count for the text below. The amount due
    // today is taken from the quote instead, since it depends on the billing period.
    const double perStore = DeployStorePricingHelper::maintenanceUsdPerStoreMonth;
    column->addWidget(choiceTile(
        m_includeMaintenance ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
        m_includeMaintenance, QStringLiteral("Yes — add maintenance"),
        usd(perStore) + QStringLiteral(" / store / mo (") + usd(n * perStore) + QStringLiteral(" / mo for ") +
            QString::number(n) + storesWord(n) + QStringLiteral("). Due today: ") + usd(offer->maintenanceUsd) +
            QStringLiteral("."),
        QString(), box, [this] { setIncludeMaintenance(true); }));
    column->addWidget(choiceTile(
        !m_includeMaintenance ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
        !m_includeMaintenance, QStringLiteral("No — one-time submission only"),
        QStringLiteral("No recurring maintenance charge — we submit once and you manage stores yourself after launch."),
        QString(), box, [this] { setIncludeMaintenance(false); }));
    // The period matters only with maintenance switched on, so the chips are left out otherwise.
    if (m_includeMaintenance) {
        auto *periods = new QHBoxLayout;
        for (const BillingPeriod period : {BillingPeriod::monthly, BillingPeriod::yearly}) {
            OrvaneOptionChip::Options options;
            options.label = BillingPeriods::label(period);
            options.selected = period == m_maintenancePeriod;
            periods->addWidget(new OrvaneOptionChip(options, [this, period] { setMaintenancePeriod(period); }, box));
        }
        periods->addStretch(1);
        column->addLayout(periods);
        column->addWidget(billingTextLabel(QStringLiteral("Charged today with your submission — renews automatically."),
                                           box, 12, 400, OrvaneColors::mutedText));
    }
    column->addWidget(billingTextLabel(
        m_includeMaintenance
            ? QStringLiteral("Maintenance renews each ") +
                  (m_maintenancePeriod == BillingPeriod::yearly ? QStringLiteral("year") : QStringLiteral("month")) +
                  QStringLiteral(" — updates and listing care on your stores.")
            : QStringLiteral("Payment opens a support ticket for one-time store submission."),
        box, 12, 400, OrvaneColors::faintText));
    column->addStretch(1);
    return scrolledReview(box, this);
}

// Checks the order, asks the service for a checkout, shows the payment dialog and, once paid,
// opens the support ticket. The quote is taken once, by value, so store list, maintenance and
// price basis stay fixed for the run. After the first co_await the page may be gone: from then on
// members may be used only behind a check of self.
QCoro::Task<void> DeployStoreOrderWidget::payAndCheckout()
{
    const std::optional<DeployStoreQuote> offer = quote();
    if (!offer || m_busy)
        co_return;
    // The page disables Pay in this case; the check here also covers a call that does not come
    // from an enabled button, and tells the user what is needed.
    if (m_accountMode == DeployStoreAccountMode::existingProvideCredentials && !credentialsProvided()) {
        publishSnackBar(this, QStringLiteral("Add sign-in credentials for each store account before checkout."));
        co_return;
    }
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    if (!user || !user->userProvider) {
        publishSnackBar(this, QStringLiteral("Sign in to continue."));
        co_return;
    }
    // The coroutine can outlive the widget. The guarded pointer turns null when the page is
    // destroyed, and the project is copied because m_project would go with it.
    const QPointer<DeployStoreOrderWidget> self(this);
    const ProjectModel project = m_project;
    // Set before the first suspension, so a second click while the call is pending stops at the
    // guard above. It also blocks step changes.
    m_busy = true;
    refreshButtons();
    ProductAnalyticsHelper &analytics = appContainer().read<ProductAnalyticsHelper>();
    // Reported once all the early returns are past, so refused clicks do not count as started. A
    // run that gets here is closed by deploySucceeded after payment or by deployFailed at the end.
    analytics.deployStarted(kDeployKind);
    analytics.checkoutStarted(kDeployPurpose);
    bool paid = false;
    try {
        if (!Services::isAnswered(QStringLiteral("createDeployStoreCheckout"))) {
            publishSnackBar(this, Services::paymentsNotConfiguredText);
        } else {
            // The sign-in details belong to accounts the user already has;
            // under any other mode whatever was typed stays on this screen.
            const QString note = m_accountMode == DeployStoreAccountMode::existingProvideCredentials
                                     ? m_credentials->text().trimmed()
                                     : QString();
            // Wire text of the period, or no value when the quote carries no period.
            const std::optional<QString> period =
                offer->maintenancePeriod ? std::optional<QString>(BillingPeriods::toWire(*offer->maintenancePeriod))
                                         : std::nullopt;
            QCoro::Task<std::optional<QVariantMap>> creating = Services::instance().createDeployStoreCheckout(
                project.uid, project.name, offer->channelWireValues(), offer->includeMaintenance, period,
                DeployStoreAccountModes::wireValue(offer->accountMode), note);
            const std::optional<QVariantMap> reply = co_await std::move(creating);
            // Keeps two failures apart for the messages below: no reply at all, and a reply that
            // does not yield a launch.
            const std::optional<TokenCheckoutLaunch> launch =
                reply ? TokenCheckoutLaunch::fromMap(*reply) : std::optional<TokenCheckoutLaunch>();
            // The page was closed while the request ran. Nothing is shown and no payment dialog
            // opens; paid stays false, so the run is reported as failed.
            if (!self) {
            } else if (!reply) {
                publishSnackBar(this, QStringLiteral("Could not start checkout. Check your connection."));
            } else if (!launch) {
                publishSnackBar(this, QStringLiteral("Checkout is unavailable right now. Try again later."));
            } else {
                QCoro::Task<bool> paying = HostedCheckout::showHostedCheckoutDialog(QPointer<QWidget>(this), *launch);
                // Suspends until the dialog is finished, so the page may have gone away meanwhile.
                // False means no payment was confirmed.
                paid = co_await std::move(paying);
                if (paid) {
                    // A confirmed payment is one whether or not this page is
                    // still shown: the order and its ticket exist.
                    analytics.checkoutSucceeded(kDeployPurpose);
                    analytics.deploySucceeded(kDeployKind);
                    // The ticket list has to be loaded before it is read, so that the new ticket
                    // can be in it. Everything here uses the container's controller and the local
                    // project copy, and so works without the page.
                    ControllerSupport &support = appContainer().read<ControllerSupport>();
                    QCoro::Task<void> loading = support.loadTicketsPage(true);
                    co_await std::move(loading);
                    support.selectProject(project.uid);
                    const QList<SupportTicketModel> tickets = support.ticketsForProject(project.uid);
                    // The list may be empty even after a payment, and first() must not be called
                    // on an empty list.
                    if (!tickets.isEmpty())
                        support.selectTicket(tickets.first().id);
                    if (self)
                        publishSnackBar(this, launch->successMessage.value_or(QStringLiteral(
                                                  "Payment received. Our team opened a support ticket for your store "
                                                  "submission.")));
                }
            }
        }
    } catch (const OrvaneCallableException &error) {
        // The service's own message is preferred; a blank one is replaced by a general text so the
        // snack bar is never empty.
        if (self) {
            const QString message = error.message().trimmed();
            publishSnackBar(this, message.isEmpty() ? QStringLiteral("Could not start checkout. Try again later.") : message);
        }
    } catch (...) {
        // Other exceptions stop here as well, so control still reaches the clean-up below.
        if (self)
            publishSnackBar(this, QStringLiteral("Could not start checkout. Check your connection."));
    }
    // Covers every unpaid end after the start event: service not set up, no usable reply, an
    // error, or a dialog that ended without payment.
    if (!paid)
        analytics.deployFailed(kDeployKind);
    // Without this reset Pay would keep its "Starting checkout…" text and goToStep() would go on
    // refusing, leaving the user stuck on the review.
    if (self) {
        m_busy = false;
        refreshButtons();
    }
}

} // namespace orvane
