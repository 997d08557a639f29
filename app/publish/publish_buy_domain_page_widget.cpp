/*
 * Draws a search card above a lower card that holds either sample endings or search results, and
 * runs searching, checking and buying as coroutines. The state they change is in the shared
 * ControllerHosting, whose change signal leads back to refresh(); that updates the upper card and
 * rebuilds the lower one when its inputs differ. Each request yields an optional text, which goes
 * to a snack bar when present; for a purchase, its absence means success.
 */
#include "app/publish/publish_buy_domain_page_widget.h"

#include "app/billing/billing_period.h"
#include "app/billing/billing_text_label.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/project/create_project_wrap_layout.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/hosting_domain_list_helper.h"
#include "app/publish/publish_kit.h"
#include "app/publish/publish_section_card_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QString kPlanRequiredForBuy = QStringLiteral("Buy a hosting plan to link a custom domain. SSL is included.");

ControllerHosting &domainHosting()
{
    return appContainer().read<ControllerHosting>();
}

QString endingChipText(const PublishBuyDomainPageWidget::Ending &ending)
{
    // Endings are stored without their dot: "com" becomes ".com", two spaces, the formatted price
    // and " / yr".
    return QStringLiteral(".") + QString::fromUtf8(ending.tld) + QStringLiteral("  ") +
           BillingConstantsHelper::formatUsd(ending.usd) + QStringLiteral(" / yr");
}

} // namespace

const QList<PublishBuyDomainPageWidget::Ending> &PublishBuyDomainPageWidget::endings()
{
    // Built once on first use. These prices serve the catalogue only; result rows show the price
    // each result carries.
    static const QList<Ending> list{{"com", 15}, {"net", 16}, {"org", 16}, {"io", 39},
                                    {"dev", 18}, {"app", 18}, {"co", 28}};
    return list;
}

PublishBuyDomainPageWidget::PublishBuyDomainPageWidget(const ProjectModel &project, std::function<void()> onSiteTab,
                                                       std::function<void()> onPurchased, QWidget *parent)
    : QWidget(parent), m_project(project), m_onSiteTab(std::move(onSiteTab)), m_onPurchased(std::move(onPurchased))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    auto *card = new PublishSectionCardWidget(std::nullopt, std::nullopt, this);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_query = new OrvaneTextController(QString(), this);
    m_field = new OrvaneTextField(m_query, card);
    m_field->setMaxLines(1).setTextInputAction(TextInputAction::Send);
    FieldDecoration decoration = ThemeHelper::instance().darkTheme().inputDecoration;
    decoration.labelText = QStringLiteral("Search domains");
    decoration.hintText = QStringLiteral("mysite or mysite.com");
    m_field->setDecoration(decoration);
    // Enter and the button start the same coroutine, so the guard against overlapping searches
    // sits in search() and not in either handler.
    connect(m_field, &OrvaneTextField::submitted, this, [this] { spawn(search(), "PublishBuyDomain.search"); });
    row->addWidget(m_field, 1);
    m_search = publishFilledButton(QStringLiteral("Search"), card);
    m_search->setIconName(QStringLiteral("search"));
    connect(m_search, &OrvaneButton::clicked, this, [this] { spawn(search(), "PublishBuyDomain.search"); });
    row->addWidget(m_search);
    card->body()->addLayout(row);
    m_error = billingTextLabel(QString(), card, 12, 500, OrvaneColors::red);
    card->addWidget(m_error);
    m_notice = billingTextLabel(QString(), card, 12, 400, OrvaneColors::mutedText);
    card->addWidget(m_notice);
    m_column->addWidget(card);
    // With this widget as the receiver, Qt drops the connection when the page is destroyed, so a
    // later change cannot reach deleted labels.
    connect(&domainHosting(), &ChangeNotifier::changed, this, &PublishBuyDomainPageWidget::refresh);
    // Fills the card from the controller's present state, without waiting for its next change, and
    // creates the first lower card.
    refresh();
}

QStringList PublishBuyDomainPageWidget::catalogueChips() const
{
    QStringList chips;
    if (!m_lower)
        return chips;
    // Only the catalogue holds option chips, so the list is empty while results show.
    for (const OrvaneOptionChip *chip : m_lower->findChildren<OrvaneOptionChip *>())
        chips << chip->options().label;
    return chips;
}

void PublishBuyDomainPageWidget::refresh()
{
    const ControllerHosting &hosting = domainHosting();
    const bool searching = hosting.isSearchingDomains();
    m_search->setText(searching ? QStringLiteral("Searching…") : QStringLiteral("Search"));
    m_search->setIconName(searching ? QString() : QStringLiteral("search"));
    m_search->setBusy(searching);
    m_error->setVisible(bool(hosting.domainSearchError()));
    m_error->setText(hosting.domainSearchError().value_or(QString()));
    QString notice;
    // The missing plan comes first; the purchase notice is for accounts that have one, so at most
    // one notice shows.
    if (!hosting.entitled())
        notice = QStringLiteral("A hosting plan is required to buy and attach a domain. Search is open now.");
    else if (!hosting.domainPurchaseAvailable())
        notice = QStringLiteral("Buying from Orvane is not available yet. You can still search prices, or connect a "
                                "domain you already own.");
    m_notice->setVisible(!notice.isEmpty());
    m_notice->setText(notice);

    const bool rowBusy = hosting.isBusy() || searching;
    // Without a plan Buy stays clickable even where purchase is unavailable, because buy() then
    // leads to the Site tab instead of a checkout.
    const bool buyOpen = hosting.domainPurchaseAvailable() || !hosting.entitled();
    const QString checking = hosting.checkingDomain().value_or(QString());
    // The key stands for the inputs of the lower card. Anything new that a row depends on must be
    // added here, or an unchanged key would leave an outdated card in place.
    QStringList keyParts{QString::number(rowBusy), QString::number(buyOpen), checking,
                         QString::number(hosting.registrarReady())};
    for (const DomainSearchResultModel &result : hosting.domainResults())
        keyParts << result.toString();
    const QString key = keyParts.join(u'\n');
    // Notifications that do not touch the rows keep the present widgets, along with their focus
    // and hover state.
    if (m_lower && key == m_lowerKey)
        return;
    m_lowerKey = key;
    if (m_lower) {
        // A row's own button may be what changed the state.
        m_lower->hide();
        // Deletion waits for the event loop, so a button of this card can still finish its click
        // handler; until then the hidden card takes no room in the layout.
        m_lower->deleteLater();
    }

    // The catalogue follows from the empty list alone, whatever the reason for it, so it also
    // returns when results are cleared.
    if (hosting.domainResults().isEmpty()) {
        auto *catalog = new PublishSectionCardWidget(QStringLiteral("Popular endings"),
                                                     QStringLiteral("Search a name to see these endings with prices."), this);
        // The endings wrap onto further lines when the card is narrow.
        auto *chips = new CreateProjectWrapLayout(8);
        for (const Ending &ending : endings()) {
            OrvaneOptionChip::Options options;
            options.label = endingChipText(ending);
            // The empty callback makes the chips display only.
            chips->addWidget(new OrvaneOptionChip(options, {}, catalog));
        }
        catalog->body()->addLayout(chips);
        m_lower = catalog;
        m_column->addWidget(m_lower);
        // A child created after its parent is on screen starts hidden, so the new card is shown
        // explicitly.
        m_lower->show();
        return;
    }

    auto *results = new PublishSectionCardWidget(
        QStringLiteral("Results"),
        hosting.registrarReady()
            ? QStringLiteral("The first match is live-checked. Wait a few seconds, then tap Check on other endings. Buy "
                             "only appears when the name is actually free.")
            : QStringLiteral("Prices are listed. Availability check is not live yet."),
        this);
    bool first = true;
    for (const DomainSearchResultModel &result : hosting.domainResults()) {
        if (!first)
            results->addWidget(publishDivider(results));
        first = false;
        auto *row = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->setSpacing(2);
        left->addWidget(billingTextLabel(result.domain, results, 14, 700, OrvaneColors::text));
        QString state = QStringLiteral("Tap to check");
        QRgb color = OrvaneColors::faintText;
        // The name being checked is tested first, so progress hides any earlier answer.
        // Availability has three states: an unset value equals neither true nor false and keeps
        // "Tap to check".
        if (result.domain == checking) {
            state = QStringLiteral("Checking…");
            color = OrvaneColors::mutedText;
        } else if (result.available == true) {
            state = QStringLiteral("Available");
            color = publishGreen;
        } else if (result.available == false) {
            state = QStringLiteral("Taken");
            color = OrvaneColors::red;
        }
        left->addWidget(billingTextLabel(state, results, 12, 500, color));
        row->addLayout(left, 1);
        row->addWidget(billingTextLabel(BillingConstantsHelper::formatUsd(result.usd) + QStringLiteral(" / year"),
                                        results, 13, 600, OrvaneColors::text));
        // A row gets at most one control: the busy mark during its check, Check while the answer
        // is unset and the registrar is ready, or Buy for a free name. A taken name gets none.
        if (result.domain == checking) {
            row->addWidget(new OrvaneBusyMark(16, results));
        } else if (hosting.registrarReady() && !result.available.has_value()) {
            OrvaneButton *checkButton = publishOutlinedButton(QStringLiteral("Check"), results);
            // A check or other request in progress disables the buttons of all rows, not just its
            // own.
            checkButton->setEnabled(!rowBusy);
            // The handler needs its own copy, since the controller may replace its results before
            // the click.
            const QString domain = result.domain;
            connect(checkButton, &OrvaneButton::clicked, this,
                    [this, domain] { spawn(check(domain), "PublishBuyDomain.check"); });
            row->addWidget(checkButton);
        } else if (result.available == true) {
            OrvaneButton *buyButton = publishFilledButton(QStringLiteral("Buy"), results);
            buyButton->setEnabled(!rowBusy && buyOpen);
            connect(buyButton, &OrvaneButton::clicked, this, [this, result] { spawn(buy(result), "PublishBuyDomain.buy"); });
            row->addWidget(buyButton);
        }
        results->body()->addLayout(row);
    }
    m_lower = results;
    m_column->addWidget(m_lower);
    m_lower->show();
}

QCoro::Task<void> PublishBuyDomainPageWidget::search()
{
    // Enter in the field does not pass through the button, so its busy state alone would not stop
    // a second search.
    if (domainHosting().isSearchingDomains())
        co_return;
    // The page can be closed while the request runs, and the coroutine then resumes without it;
    // the guarded pointer is null in that case and the snack bar is skipped.
    const QPointer<PublishBuyDomainPageWidget> self(this);
    QCoro::Task<std::optional<QString>> searching = domainHosting().searchDomains(m_query->text());
    const std::optional<QString> result = co_await std::move(searching);
    if (self && result)
        publishSnackBar(this, *result);
}

// The name is taken by value so that the coroutine owns it while suspended; a reference to the
// caller's string could dangle by then.
QCoro::Task<void> PublishBuyDomainPageWidget::check(QString domain)
{
    const QPointer<PublishBuyDomainPageWidget> self(this);
    QCoro::Task<std::optional<QString>> checking = domainHosting().checkDomainAvailability(domain);
    const std::optional<QString> result = co_await std::move(checking);
    if (self && result)
        publishSnackBar(this, *result);
}

QCoro::Task<void> PublishBuyDomainPageWidget::buy(DomainSearchResultModel result)
{
    // No checkout starts without a plan: the click switches to the Site tab, where that callback
    // is set, and then explains why.
    if (!domainHosting().entitled()) {
        if (m_onSiteTab)
            m_onSiteTab();
        publishSnackBar(this, kPlanRequiredForBuy);
        co_return;
    }
    const QPointer<PublishBuyDomainPageWidget> self(this);
    // Checkout receives a guarded pointer, which turns null if the page is destroyed meanwhile.
    QCoro::Task<std::optional<QString>> buying =
        domainHosting().startDomainCheckout(QPointer<QWidget>(this), result.domain, m_project);
    const std::optional<QString> outcome = co_await std::move(buying);
    if (!self)
        co_return;
    // The follow-up message reads the site from the controller after the wait, so it reflects the
    // state the purchase left behind, not the one at the click.
    publishSnackBar(this, outcome.value_or(
                              HostingDomainListHelper::purchaseFollowUpMessage(result.domain, domainHosting().hosting())));
    // Kept last because the callback may discard this page: the Domains page hides it there and
    // schedules its deletion.
    if (!outcome && m_onPurchased)
        m_onPurchased();
}

} // namespace orvane
