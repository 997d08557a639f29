/*
 * Shows a site's host names with expandable details, the other names on the account, and the
 * panels for adding one. The data lives in the shared ControllerHosting: its change signal
 * schedules a redraw, changes close together share one, and the rows are rebuilt only when a key
 * of their inputs differs. Removing, unlinking and attaching are coroutines that ask first, call
 * the controller and report the outcome. The add panels are not part of the rebuilt rows, so text
 * typed there survives a redraw.
 */
#include "app/publish/publish_domains_page_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/hosting_dns_records_helper.h"
#include "app/publish/hosting_domain_list_helper.h"
#include "app/publish/publish_address_helper.h"
#include "app/publish/publish_buy_domain_page_widget.h"
#include "app/publish/publish_connect_domain_page_widget.h"
#include "app/publish/publish_dns_table_widget.h"
#include "app/publish/publish_kit.h"
#include "app/publish/publish_page_intro_widget.h"
#include "app/publish/publish_section_card_widget.h"
#include "app/publish/publish_transfer_domain_page_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_helper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

ControllerHosting &pageHosting()
{
    return appContainer().read<ControllerHosting>();
}

// Gives the comparable form of the owned name: " Example.COM " becomes "example.com", and an unset
// name becomes "".
QString ownedOf(const SiteHostingModel &site)
{
    return site.ownedDomain.value_or(QString()).trimmed().toLower();
}

QString kindLabel(SiteDomainKind kind, HostingEdgeMode edge)
{
    // The edge mode matters for connected hosts only. With no default case, the compiler can warn
    // when a new kind is not handled here.
    switch (kind) {
    case SiteDomainKind::connected:
        return edge == HostingEdgeMode::byoCloudflare ? QStringLiteral("My Cloudflare") : QStringLiteral("Connected");
    case SiteDomainKind::orvaneOwned:
    case SiteDomainKind::pendingSetup:
        return QStringLiteral("Bought from Orvane");
    case SiteDomainKind::transferringOut:
        return QStringLiteral("Transfer out");
    case SiteDomainKind::orvaneUrl:
        return QStringLiteral("Orvane URL");
    }
    return QString();
}

// A 28-pixel square icon button whose label is its tooltip.
OrvaneButton *compactIconAction(const QString &icon, const QString &label, QWidget *parent)
{
    auto *button = new OrvaneButton(QString(), ThemeHelper::orvaneDialogHeaderIconButtonStyle(15, 28), parent);
    button->setIconName(icon);
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

// Empties a slot but leaves its layout installed, ready for new content. Only direct children are
// visited, because deeper widgets are deleted along with them.
void clearLayout(QWidget *slot)
{
    for (QWidget *child : slot->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Deferred, so a child whose signal is still being handled is not destroyed under its own
        // handler.
        child->deleteLater();
    }
}

} // namespace

PublishDomainsPageWidget::PublishDomainsPageWidget(const ProjectModel &project, std::function<void()> onSiteTab,
                                                   QWidget *parent)
    : QWidget(parent), m_project(project), m_onSiteTab(std::move(onSiteTab))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    const QString domain = AppConstant::productDomain();
    m_column->addWidget(new PublishPageIntroWidget(
        QStringLiteral("Domains"),
        QStringLiteral("Your ") + domain +
            QStringLiteral(" URL is included. Buy a hosting plan to link a custom domain. SSL is included on both. Names "
                           "you buy from Orvane live on your account — unlink to move them between projects."),
        this));
    // The two slots are permanent and fix the place of their cards in the column; a redraw swaps
    // only what is inside them.
    m_list = new QWidget(this);
    // Constructing a layout with a widget installs it there, so the pointer need not be kept.
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_list);
    m_account = new QWidget(this);
    new QVBoxLayout(m_account);
    m_account->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_account);

    auto *buttons = new QHBoxLayout;
    m_add = publishFilledButton(QStringLiteral("Add domain"), this);
    m_add->setIconName(QStringLiteral("add"));
    connect(m_add, &OrvaneButton::clicked, this, [this] { setAdding(true); });
    m_cancel = publishTextButton(QStringLiteral("Cancel"), this, OrvaneColors::mutedText);
    connect(m_cancel, &OrvaneButton::clicked, this, [this] { setAdding(false); });
    buttons->addWidget(m_add);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_column->addLayout(buttons);

    m_chips = new QWidget(this);
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    OrvaneOptionChip::Options own;
    own.label = QStringLiteral("I already have a domain");
    m_ownChip = new OrvaneOptionChip(own, [this] { setAddMode(AddMode::own); }, m_chips);
    OrvaneOptionChip::Options buy;
    buy.label = QStringLiteral("Buy a new domain");
    m_buyChip = new OrvaneOptionChip(buy, [this] { setAddMode(AddMode::buy); }, m_chips);
    chipRow->addWidget(m_ownChip);
    chipRow->addWidget(m_buyChip);
    chipRow->addStretch(1);
    m_column->addWidget(m_chips);
    // The stretch at the end keeps the content at the top when the page is taller than needed.
    m_column->addStretch(1);

    connect(&pageHosting(), &ChangeNotifier::changed, this, &PublishDomainsPageWidget::scheduleRedraw);
    // Drawn directly, since nothing exists yet that a handler could still be using.
    redraw();
}

// Returns the permanent slot and not the card in it, so the pointer stays usable when a redraw
// replaces the card.
QWidget *PublishDomainsPageWidget::siteCard() const
{
    return m_list;
}

void PublishDomainsPageWidget::scheduleRedraw()
{
    // Three changes before the event loop runs again lead to one redraw, not three.
    if (m_redrawScheduled)
        return;
    m_redrawScheduled = true;
    // Later, not now: the change may come from a button of a row the redraw
    // replaces.
    QMetaObject::invokeMethod(this, [this] { flushRedraw(); }, Qt::QueuedConnection);
}

void PublishDomainsPageWidget::flushRedraw()
{
    // Cleared before drawing, so a change raised during the redraw can schedule another one
    // instead of being lost.
    m_redrawScheduled = false;
    redraw();
}

void PublishDomainsPageWidget::redraw()
{
    const ControllerHosting &hosting = pageHosting();
    const SiteHostingModel &site = hosting.hosting();
    // All inputs of the rows belong in this key; one left out would not trigger a rebuild when it
    // changes. The transfer code is part of it, so a new code also recreates the transfer panel
    // inside an expanded row.
    QStringList key{site.toString(),
                    m_expandedHost.value_or(QString()),
                    QStringList(m_working.values()).join(u','),
                    QString::number(hosting.isBusy()),
                    QString::number(hosting.entitled()),
                    hosting.transferAuthCode().value_or(QString())};
    for (const AccountDomainModel &domain : hosting.accountDomains())
        key << domain.domain + u'@' + domain.projectId;
    const QString drawn = key.join(u'\n');
    if (drawn != m_drawnKey) {
        // Must be taken before the slots are cleared, as the focused widget may be one of those
        // about to go. The key is matched against the new widgets further down.
        const QString focus = publishFocusKey(this);
        m_drawnKey = drawn;
        clearLayout(m_list);
        QWidget *list = buildList();
        m_list->layout()->addWidget(list);
        list->show();
        clearLayout(m_account);
        // A null panel means there is nothing to list, and the slot stays empty.
        if (QWidget *panel = buildAccountPanel()) {
            m_account->layout()->addWidget(panel);
            panel->show();
        }
        // The rows were built after the controls under them: Tab reaches them first.
        publishChainTabs(publishTabStops(m_list) + publishTabStops(m_account) +
                         QList<QWidget *>{m_add, m_cancel, m_ownChip->inkWell(), m_buyChip->inkWell()});
        publishRestoreFocus(this, focus);
    }
    // Runs even when the key is unchanged, because it creates panels only where they are missing
    // and otherwise just sets visibility and selection.
    refreshAddControls();
}

QWidget *PublishDomainsPageWidget::buildList()
{
    const SiteHostingModel &site = pageHosting().hosting();
    const QList<SiteDomainEntryModel> entries = HostingDomainListHelper::entriesFor(site);
    const QString domain = AppConstant::productDomain();
    auto *card = new PublishSectionCardWidget(
        QStringLiteral("This site"),
        entries.isEmpty() ? QStringLiteral("Publish from Site to get a ") + domain +
                                QStringLiteral(" URL, then add custom domains here.")
                          : QStringLiteral("Your ") + domain +
                                QStringLiteral(" URL is included. Expand a custom domain for DNS or transfer."),
        m_list);
    if (entries.isEmpty()) {
        card->addWidget(billingTextLabel(QStringLiteral("No domains yet"), card, 13, 400, OrvaneColors::mutedText));
        return card;
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (i > 0)
            card->addWidget(publishDivider(card));
        // The row is built without a parent; adding it to the card hands over ownership.
        card->addWidget(buildRow(entries[i]));
    }
    return card;
}

QWidget *PublishDomainsPageWidget::buildRow(const SiteDomainEntryModel &entry)
{
    const SiteHostingModel &site = pageHosting().hosting();
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    const bool siteLine = entry.kind == SiteDomainKind::orvaneUrl;
    // One optional holds the expanded host, so at most one host is open at a time, and an unset
    // value equals no host.
    const bool expanded = m_expandedHost == entry.host;
    if (siteLine) {
        header->addWidget(publishIconTile(QStringLiteral("public"), row, 28));
    } else {
        OrvaneButton *chevron = compactIconAction(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                                  expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"), row);
        const QString host = entry.host;
        // Named by its host, so the keyboard stays on it across the redraw.
        chevron->setAccessibleName(host);
        // The handler captures a copy of the host, since the entry belongs to a list that is gone
        // once the card is built.
        connect(chevron, &OrvaneButton::clicked, this, [this, host] { toggleExpanded(host); });
        header->addWidget(chevron);
    }
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *hostLabel = billingTextLabel(entry.host, row, 14, 700, OrvaneColors::text);
    hostLabel->setWordWrap(false);
    names->addWidget(hostLabel);
    const QString subtitle = siteLine ? QStringLiteral("Included · ") + entry.statusLabel +
                                            QStringLiteral(" · slug does not change")
                                      : kindLabel(entry.kind, site.edgeMode) + QStringLiteral(" · ") + entry.statusLabel;
    names->addWidget(billingTextLabel(subtitle, row, 12, 400, OrvaneColors::mutedText));
    header->addLayout(names, 1);
    // A name still being set up gets no address actions.
    if (entry.kind != SiteDomainKind::pendingSetup) {
        const QString address = entry.displayUrl();
        OrvaneButton *copy = compactIconAction(QStringLiteral("content_copy"), QStringLiteral("Copy URL"), row);
        connect(copy, &OrvaneButton::clicked, this, [this, address] {
            QGuiApplication::clipboard()->setText(address);
            publishSnackBar(this, QStringLiteral("Copied"));
        });
        OrvaneButton *open = compactIconAction(QStringLiteral("open_in_new"), QStringLiteral("Open site"), row);
        // The result is ignored: an address that fails the check in PublishAddressHelper simply
        // opens nothing.
        connect(open, &OrvaneButton::clicked, this, [address] { PublishAddressHelper::open(address); });
        header->addWidget(copy);
        header->addWidget(open);
    }
    column->addLayout(header);
    if (expanded && !siteLine) {
        if (QWidget *detail = buildDetail(entry))
            column->addWidget(detail);
    }
    return row;
}

QWidget *PublishDomainsPageWidget::buildDetail(const SiteDomainEntryModel &entry)
{
    const ControllerHosting &hosting = pageHosting();
    const SiteHostingModel &site = hosting.hosting();
    const bool working = m_working.contains(entry.host);
    auto *detail = new QWidget;
    auto *column = new QVBoxLayout(detail);
    // The left margin of 36 lines the details up with the host name: 28 pixels of chevron plus 8
    // of header spacing.
    column->setContentsMargins(36, 0, 0, 4);
    column->setSpacing(8);
    // Adds a red action to the details, or a progress text in its place while this host is being
    // worked on, so the same action cannot be started twice. When the controller is busy with
    // something else, the button stays visible but disabled. The lambda captures by reference and
    // is therefore only usable inside this call.
    const auto destructive = [&](const QString &label, const QString &busyLabel, std::function<void()> action) {
        if (working) {
            column->addWidget(new OrvaneShimmerText(busyLabel, detail));
            return;
        }
        OrvaneButton *button = publishTextButton(label, detail, OrvaneColors::red);
        button->setEnabled(!hosting.isBusy());
        // The action outlives this function inside the connection, so the ones passed in must
        // capture their host or name by value.
        connect(button, &OrvaneButton::clicked, this, std::move(action));
        auto *row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        column->addLayout(row);
    };
    const QString host = entry.host;
    switch (entry.kind) {
    case SiteDomainKind::orvaneUrl:
        return nullptr;
    case SiteDomainKind::connected: {
        // The advice and the records both follow the edge mode and must stay in step: one mode
        // asks for proxied records, the other for DNS-only.
        const bool byo = site.edgeMode == HostingEdgeMode::byoCloudflare;
        column->addWidget(billingTextLabel(
            byo ? QStringLiteral("In your Cloudflare zone, add these records proxied (orange cloud). SSL/TLS must be "
                                 "Full (strict).")
                : QStringLiteral("Add this CNAME at your DNS host. If the zone is already on Cloudflare, use DNS-only "
                                 "(grey cloud)."),
            detail, 12, 400, OrvaneColors::mutedText));
        const QList<DnsRecordModel> records = HostingDnsRecordsHelper::recordsFor(site.edgeMode, host);
        if (!records.isEmpty())
            column->addWidget(new PublishDnsTableWidget(records, detail));
        destructive(QStringLiteral("Remove domain"), QStringLiteral("Removing…"),
                    [this, host] { spawn(removeHost(host), "PublishDomains.remove"); });
        return detail;
    }
    case SiteDomainKind::pendingSetup:
        column->addWidget(billingTextLabel(HostingDomainListHelper::pendingDetailCopy(site.lastError), detail, 12, 400,
                                           OrvaneColors::mutedText));
        return detail;
    case SiteDomainKind::orvaneOwned:
    case SiteDomainKind::transferringOut: {
        const QString owned = ownedOf(site);
        if (!owned.isEmpty() && owned != host) {
            column->addWidget(billingTextLabel(QStringLiteral("This is the www hostname for ") + owned +
                                                   QStringLiteral(". Transfer the apex name to your registrar from that row."),
                                               detail, 12, 400, OrvaneColors::mutedText));
            return detail;
        }
        column->addWidget(billingTextLabel(QStringLiteral("Orvane holds registrar and DNS until you transfer this name "
                                                          "out. Unlink it to keep the name on your account and attach it "
                                                          "to another site."),
                                           detail, 12, 400, OrvaneColors::mutedText));
        column->addWidget(new PublishTransferDomainPageWidget(m_project, detail));
        // Falls back to the row's host when the site names no owned domain, so unlinking still has
        // a name to work with.
        const QString name = owned.isEmpty() ? host : owned;
        destructive(QStringLiteral("Unlink from this site"), QStringLiteral("Unlinking…"),
                    [this, name] { spawn(unlinkName(name), "PublishDomains.unlink"); });
        return detail;
    }
    }
    return detail;
}

// Lists the account's names that are not linked to this project; returns null when none remain, so
// that no empty card is drawn.
QWidget *PublishDomainsPageWidget::buildAccountPanel()
{
    const ControllerHosting &hosting = pageHosting();
    QList<AccountDomainModel> shown;
    for (const AccountDomainModel &domain : hosting.accountDomains()) {
        if (!domain.domain.isEmpty() && !domain.isLinkedTo(m_project.uid))
            shown << domain;
    }
    if (shown.isEmpty())
        return nullptr;
    auto *card = new PublishSectionCardWidget(
        QStringLiteral("Your domains"),
        QStringLiteral("Names you bought from Orvane. Unlink a site to attach the name here. Deleting a project does not "
                       "cancel the domain."),
        m_account);
    for (int i = 0; i < shown.size(); ++i) {
        if (i > 0)
            card->addWidget(publishDivider(card));
        const AccountDomainModel &domain = shown[i];
        auto *row = new QHBoxLayout;
        auto *names = new QVBoxLayout;
        names->addWidget(billingTextLabel(domain.domain, card, 14, 700, OrvaneColors::text));
        names->addWidget(billingTextLabel(domain.linked() ? QStringLiteral("Attached to another site")
                                                          : QStringLiteral("Not attached to a site"),
                                          card, 12, 400, OrvaneColors::mutedText));
        row->addLayout(names, 1);
        OrvaneButton *action = publishTextButton(domain.linked() ? QStringLiteral("Move here") : QStringLiteral("Attach"),
                                                 card, OrvaneColors::accent);
        // Attaching needs a plan as well as an idle controller; without a plan the names are still
        // listed, with the action disabled.
        action->setEnabled(!hosting.isBusy() && hosting.entitled());
        const QString name = domain.domain;
        // Copied along with the name, because the filtered list is local to this function.
        const bool linked = domain.linked();
        connect(action, &OrvaneButton::clicked, this,
                [this, name, linked] { spawn(attach(name, linked), "PublishDomains.attach"); });
        row->addWidget(action);
        card->body()->addLayout(row);
    }
    return card;
}

// Brings the add panels in line with the adding flag, the chosen mode and the plan. It may be
// called at any time: it creates what is missing, drops what no longer fits and reuses the rest.
void PublishDomainsPageWidget::refreshAddControls()
{
    const bool entitled = pageHosting().entitled();
    m_add->setVisible(!m_adding);
    m_cancel->setVisible(m_adding);
    m_chips->setVisible(m_adding);
    m_ownChip->setSelected(m_addMode == AddMode::own);
    m_buyChip->setSelected(m_addMode == AddMode::buy);
    // Closing discards the panels, so the next opening starts with empty fields. The pointers are
    // cleared at once because deletion happens later and a stale one would keep a new panel from
    // being created.
    if (!m_adding) {
        for (QWidget *panel : {static_cast<QWidget *>(m_connect), static_cast<QWidget *>(m_planRequired),
                               static_cast<QWidget *>(m_buy)}) {
            if (panel) {
                panel->hide();
                panel->deleteLater();
            }
        }
        m_connect = nullptr;
        m_planRequired = nullptr;
        m_buy = nullptr;
        return;
    }
    // The position is looked up afresh and lies right after the chips. A replaced panel may still
    // sit in the layout until it is deleted, but it is hidden.
    const int at = m_column->indexOf(m_chips) + 1;
    // While adding, exactly one of the connect form and the plan notice exists. A change of plan,
    // seen through the next redraw, swaps one for the other.
    if (entitled && !m_connect) {
        if (m_planRequired) {
            m_planRequired->hide();
            m_planRequired->deleteLater();
            m_planRequired = nullptr;
        }
        // The form calls this back from its own coroutine, which is one reason the closing branch
        // above uses deferred deletion.
        m_connect = new PublishConnectDomainPageWidget(m_project, [this] { setAdding(false); }, this);
        m_column->insertWidget(at, m_connect);
    } else if (!entitled && !m_planRequired) {
        if (m_connect) {
            m_connect->hide();
            m_connect->deleteLater();
            m_connect = nullptr;
        }
        m_planRequired = new PublishSectionCardWidget(
            QStringLiteral("Hosting plan required"),
            QStringLiteral("Buy a hosting plan to link a custom domain. SSL is included."), this);
        OrvaneButton *goToSite = publishFilledButton(QStringLiteral("Go to Site"), m_planRequired);
        connect(goToSite, &OrvaneButton::clicked, this, [this] {
            if (m_onSiteTab)
                m_onSiteTab();
        });
        auto *row = new QHBoxLayout;
        row->addWidget(goToSite);
        row->addStretch(1);
        m_planRequired->body()->addLayout(row);
        m_column->insertWidget(at, m_planRequired);
    }
    // Built with or without a plan, since the buy page handles a missing plan itself. It is kept
    // when the mode changes, so switching chips does not lose a typed search; the offset of 2 puts
    // it behind the connect form or plan notice.
    if (!m_buy) {
        m_buy = new PublishBuyDomainPageWidget(m_project, m_onSiteTab, [this] { onDomainPurchased(); }, this);
        m_column->insertWidget(m_column->indexOf(m_chips) + 2, m_buy);
    }
    // One of the two is set by the branches above, so this pointer is never null here.
    QWidget *own = m_connect ? static_cast<QWidget *>(m_connect) : m_planRequired;
    own->setVisible(m_addMode == AddMode::own);
    m_buy->setVisible(m_addMode == AddMode::buy);
}

void PublishDomainsPageWidget::toggleExpanded(const QString &host)
{
    // With "a" open, a click on "a" closes it and a click on "b" opens "b" instead.
    m_expandedHost = m_expandedHost == host ? std::nullopt : std::optional<QString>(host);
    scheduleRedraw();
}

void PublishDomainsPageWidget::setAdding(bool adding)
{
    m_adding = adding;
    // Applied directly and not through the scheduled redraw, because the buttons and chips that
    // call this are permanent and the panels are only marked for later deletion.
    refreshAddControls();
}

void PublishDomainsPageWidget::setAddMode(AddMode mode)
{
    m_addMode = mode;
    refreshAddControls();
}

// Opens the row of the name just bought: the owned name if the site has one, else the pending one,
// else no row. Either is trimmed and lowercased, and the row opens only if its host equals the
// result exactly.
void PublishDomainsPageWidget::onDomainPurchased()
{
    const SiteHostingModel &site = pageHosting().hosting();
    const QString owned = ownedOf(site);
    const QString pending = site.pendingDomainName.value_or(QString()).trimmed().toLower();
    const QString bought = owned.isEmpty() ? pending : owned;
    m_expandedHost = bought.isEmpty() ? std::nullopt : std::optional<QString>(bought);
    // The buy page is the caller here; it is hidden now but deleted later, so its coroutine can
    // return into a live object.
    setAdding(false);
    scheduleRedraw();
}

// Asks, marks the host as working, removes it and reports. The host is taken by value because it
// must last across two suspensions.
QCoro::Task<void> PublishDomainsPageWidget::removeHost(QString host)
{
    const QPointer<PublishDomainsPageWidget> self(this);
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(
        this, QStringLiteral("Remove ") + host + QStringLiteral("?"),
        QStringLiteral("This site will stop serving that hostname. Delete the CNAME at your DNS host. Your ") +
            AppConstant::productDomain() + QStringLiteral(" URL stays."),
        QStringLiteral("Remove"), options);
    const bool confirmed = co_await std::move(asking);
    // The page may have been closed while the dialog was open, so it is tested before any member
    // is touched.
    if (!confirmed || !self)
        co_return;
    // Set only after confirmation, and followed by a redraw so that the row swaps its button for
    // the progress text.
    m_working.insert(host);
    scheduleRedraw();
    QCoro::Task<std::optional<QString>> removing = pageHosting().removeCustomDomain(host, m_project);
    const std::optional<QString> result = co_await std::move(removing);
    if (!self)
        co_return;
    // Cleared on failure as well as success; otherwise the row would show progress for good and
    // offer no second try.
    m_working.remove(host);
    publishSnackBar(this, result.value_or(QStringLiteral("Domain removed.")));
    // A failed removal keeps the row open. After a success it is collapsed only if it is still the
    // expanded one, as the user may have opened another in the meantime.
    if (!result && m_expandedHost == host)
        m_expandedHost.reset();
    scheduleRedraw();
}

QCoro::Task<void> PublishDomainsPageWidget::unlinkName(QString name)
{
    const QPointer<PublishDomainsPageWidget> self(this);
    // Remembered before the dialog opens, because the expanded row can change during the waits
    // below.
    const std::optional<QString> expanded = m_expandedHost;
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(
        this, QStringLiteral("Unlink ") + name + QStringLiteral("?"),
        QStringLiteral("This site stops using ") + name +
            QStringLiteral(". The name stays on your account so you can attach it to another project. Billing does not "
                           "stop."),
        QStringLiteral("Unlink"), options);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    // Rows look up their progress by host, so the mark uses the host of the row that was open at
    // the click, with the name itself as the fallback.
    const QString host = expanded.value_or(name);
    m_working.insert(host);
    scheduleRedraw();
    QCoro::Task<std::optional<QString>> unlinking = pageHosting().unlinkAccountDomain(name, m_project);
    const std::optional<QString> result = co_await std::move(unlinking);
    if (!self)
        co_return;
    // Takes out the same key that was inserted, whichever row is expanded by now.
    m_working.remove(host);
    publishSnackBar(this, result.value_or(QStringLiteral("Domain unlinked.")));
    // Collapses only the row that was open at the start, and only when unlinking returned no
    // error.
    if (!result && m_expandedHost == expanded)
        m_expandedHost.reset();
    scheduleRedraw();
}

QCoro::Task<void> PublishDomainsPageWidget::attach(QString domain, bool linked)
{
    const QPointer<PublishDomainsPageWidget> self(this);
    // The flag chooses only the wording of the question; after a yes, moving and attaching make
    // the same controller call.
    QCoro::Task<bool> asking =
        linked ? showOrvaneConfirmDialog(this, QStringLiteral("Move ") + domain + QStringLiteral(" here?"),
                                         QStringLiteral("This name will be unlinked from its current site and pointed at "
                                                        "this project."),
                                         QStringLiteral("Move"))
               : showOrvaneConfirmDialog(this, QStringLiteral("Attach ") + domain + QStringLiteral("?"),
                                         QStringLiteral("This site will start serving ") + domain +
                                             QStringLiteral(". The domain stays on your account."),
                                         QStringLiteral("Attach"));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    // No host is marked as working here, since a name in the account panel has no details to show
    // progress in; its button follows the controller's busy state.
    QCoro::Task<std::optional<QString>> linking = pageHosting().linkAccountDomain(domain, m_project);
    const std::optional<QString> result = co_await std::move(linking);
    if (self)
        publishSnackBar(this, result.value_or(QStringLiteral("Domain attached.")));
}

} // namespace orvane
