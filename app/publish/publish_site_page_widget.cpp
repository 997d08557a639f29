/*
 * Shows the state of a project's site and runs publish, unpublish and checkout on it. The hosting
 * controller holds the state: buttons and picker callbacks call into it, its changed signal leads
 * back to refresh(), and refresh() rewrites the widgets from what it then reads. The three
 * coroutines await the controller and report the outcome in a snack bar. The page may be deleted
 * during an await, so each one checks a guarded pointer before it touches the page again.
 */
#include "app/publish/publish_site_page_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/billing/hosting_quota_helper.h"
#include "app/billing/storage_bundle_pricing_helper.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/project/create_project_wrap_layout.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/hosting_release_list_helper.h"
#include "app/publish/publish_address_helper.h"
#include "app/publish/publish_hosting_plan_picker_widget.h"
#include "app/publish/publish_kit.h"
#include "app/publish/publish_page_intro_widget.h"
#include "app/publish/publish_release_list_widget.h"
#include "app/publish/publish_section_card_widget.h"
#include "app/publish/publish_usage_page_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

// publish() compares the controller's result with this exact text to choose the dialog over the
// snack bar, so the two wordings must stay identical.
const QString kOutOfMemoryText = QStringLiteral("This project ran out of memory.");

ControllerHosting &hostingController()
{
    return appContainer().read<ControllerHosting>();
}

} // namespace

// Builds the widgets once with empty texts; what they say and whether they show is left to
// refresh(). The page keeps its own copy of the project, which the three coroutines pass to the
// controller.
PublishSitePageWidget::PublishSitePageWidget(const ProjectModel &project, QWidget *parent)
    : QWidget(parent), m_project(project)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_intro = new PublishPageIntroWidget(QString(), QString(), this);
    column->addWidget(m_intro);

    // This card has no heading, so its content starts at the card's own margin.
    auto *card = new PublishSectionCardWidget(std::nullopt, std::nullopt, this);
    m_url = billingTextLabel(QString(), card, 15, 600, OrvaneColors::text);
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    card->addWidget(m_url);
    m_status = billingTextLabel(QString(), card, 13, 500, OrvaneColors::mutedText);
    card->addWidget(m_status);
    // The buttons wrap onto further lines when the card is narrow.
    auto *buttons = new CreateProjectWrapLayout(8);
    m_publish = publishFilledButton(QString(), card);
    m_open = publishOutlinedButton(QStringLiteral("Open"), card);
    m_copy = publishOutlinedButton(QStringLiteral("Copy URL"), card);
    m_refresh = publishOutlinedButton(QStringLiteral("Refresh"), card);
    m_releases = publishOutlinedButton(QStringLiteral("Releases"), card);
    m_unpublish = publishOutlinedButton(QStringLiteral("Unpublish"), card);
    for (OrvaneButton *button : {m_publish, m_open, m_copy, m_refresh, m_releases, m_unpublish})
        buttons->addWidget(button);
    // A layout cannot go through addWidget(), so it is added to the card's body directly.
    card->body()->addLayout(buttons);
    column->addWidget(card);

    // A click handler cannot await, so the coroutine is handed to spawn(), with a name for the
    // task.
    connect(m_publish, &OrvaneButton::clicked, this, [this] { spawn(publish(), "PublishSite.publish"); });
    // The address is read at the moment of the click, so the button follows a URL that changed
    // after the page was built.
    connect(m_open, &OrvaneButton::clicked, this, [] { PublishAddressHelper::open(hostingController().hosting().canonicalUrl); });
    connect(m_copy, &OrvaneButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(hostingController().hosting().canonicalUrl);
        publishSnackBar(this, QStringLiteral("Copied"));
    });
    connect(m_refresh, &OrvaneButton::clicked, this, [] { spawn(hostingController().refresh(), "PublishSite.refresh"); });
    connect(m_releases, &OrvaneButton::clicked, this, [this] {
        const ControllerHosting &hosting = hostingController();
        // The dialog takes the id and the list by value, so a controller change while it is open
        // does not alter what it shows.
        spawn(showPublishReleasesDialog(QPointer<QWidget>(this), hosting.hosting().currentReleaseId, hosting.deploys()),
              "PublishSite.releases");
    });
    connect(m_unpublish, &OrvaneButton::clicked, this, [this] { spawn(unpublish(), "PublishSite.unpublish"); });

    m_usage = new PublishUsagePageWidget(this);
    column->addWidget(m_usage);
    PublishHostingPlanPickerWidget::Callbacks callbacks;
    // The picker's choices go to the controller and not into this page; they come back to the
    // picker through setValues() in refresh().
    callbacks.onPeriod = [](BillingPeriod period) { hostingController().setCheckoutPeriod(period); };
    callbacks.onMode = [](const QString &mode) { hostingController().setFleetMode(mode); };
    callbacks.onRegion = [](const QString &region) { hostingController().setFleetRegion(region); };
    callbacks.onSlug = [](const QString &slug) { hostingController().setFleetSlug(slug); };
    callbacks.onCheckout = [this] { spawn(checkout(), "PublishSite.checkout"); };
    // The picker starts with default values, which the refresh() at the end of the constructor
    // replaces.
    m_picker = new PublishHostingPlanPickerWidget({}, std::move(callbacks), this);
    column->addWidget(m_picker);
    column->addStretch(1);

    // This page is the connection's context, so Qt drops the connection when the page is
    // destroyed.
    connect(&hostingController(), &ChangeNotifier::changed, this, &PublishSitePageWidget::refresh);
    // The first fill comes last because refresh() uses every widget created above.
    refresh();
}

// Picks the intro text by the first case that fits: parked, then entitled, then the included
// quota. Parked is tested first, so an entitled but parked site still gets the renewal text.
QString PublishSitePageWidget::introBody() const
{
    const ControllerHosting &hosting = hostingController();
    const SiteHostingModel &site = hosting.hosting();
    const bool hasRelease = !site.currentReleaseId.trimmed().isEmpty();
    if (site.parked)
        return QStringLiteral("Renew hosting or wait for quota to reset before publishing again.");
    if (hosting.entitled()) {
        // With a canonical URL but a blank release id the address is only reserved, and the text
        // says so; with both set it is shown as the project's URL.
        if (site.hasCanonicalUrl())
            return hasRelease ? QStringLiteral("Canonical URL for this project.")
                              : QStringLiteral("This URL is reserved until the first publish finishes. Tap Publish if "
                                               "it still 404s.");
        return QStringLiteral("Publish to get a ") + AppConstant::productDomain() +
               QStringLiteral(" URL. The slug does not change after the first publish.");
    }
    const AccountStorageQuotaModel &quota = hosting.accountStorage();
    // Negative byte counts are raised to 0, so a count of -1 is shown as no usage in both the
    // total and the breakdown.
    const qint64 git = std::max<qint64>(quota.usedGitBytes, 0);
    const qint64 hosted = std::max<qint64>(quota.usedHostingBytes, 0);
    return QStringLiteral("A ") + AppConstant::productDomain() + QStringLiteral(" URL is included with your 200 MB (") +
           StorageBundlePricingHelper::includedUsageLabel(git, hosted) + QStringLiteral("). Version control ") +
           HostingQuotaHelper::formatBytes(git) + QStringLiteral(" · Hosting ") + HostingQuotaHelper::formatBytes(hosted) +
           QStringLiteral(". Buy a hosting plan to link a custom domain. SSL is included.");
}

// Redraws the whole page from the controller. It only reads from it, so it can run on each change
// signal without causing another.
void PublishSitePageWidget::refresh()
{
    const ControllerHosting &hosting = hostingController();
    const SiteHostingModel &site = hosting.hosting();
    const bool hasUrl = !site.canonicalUrl.trimmed().isEmpty();
    const bool hasRelease = !site.currentReleaseId.trimmed().isEmpty();
    m_intro->titleLabel()->setText(site.parked ? QStringLiteral("Site parked") : QStringLiteral("Your site"));
    m_intro->bodyLabel()->setText(introBody());

    m_url->setVisible(hasUrl);
    m_url->setText(site.canonicalUrl);
    // No value comes back when there is no current release to describe; the status line is then
    // hidden and its old text does not matter.
    const std::optional<HostingDeployModel> deploy = HostingReleaseListHelper::currentDeploy(site.currentReleaseId,
                                                                                             hosting.deploys());
    m_status->setVisible(bool(deploy));
    if (deploy) {
        QString line = HostingReleaseListHelper::statusLabel(site.currentReleaseId, deploy->releaseId, deploy->status);
        // The error is added only when it has visible text, giving "status · error"; a blank one
        // would leave a trailing separator.
        if (deploy->error && !deploy->error->trimmed().isEmpty())
            line += QStringLiteral(" · ") + *deploy->error;
        m_status->setText(line);
        // The colour is set again on each pass, so a line that was red for a failed release turns
        // muted once the status is another one.
        QPalette palette = m_status->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(deploy->status == HostingDeployStatus::failed
                                                                    ? OrvaneColors::red
                                                                    : OrvaneColors::mutedText));
        m_status->setPalette(palette);
    }
    m_publish->setText(hasRelease ? QStringLiteral("Publish update") : QStringLiteral("Publish"));
    // Publishing also waits for loading to end and is barred while parked; Refresh and Unpublish
    // look only at the busy flag.
    m_publish->setEnabled(!hosting.isBusy() && !hosting.isLoading() && !site.parked);
    // A reserved URL without a release has nothing to open yet, so both buttons need the URL and
    // the release.
    m_open->setVisible(hasUrl && hasRelease);
    m_copy->setVisible(hasUrl && hasRelease);
    m_refresh->setEnabled(!hosting.isBusy());
    m_unpublish->setVisible(hasRelease);
    m_unpublish->setEnabled(!hosting.isBusy());

    // The usage card and the plan picker exclude each other, and entitled() alone decides which
    // one shows.
    m_usage->setVisible(hosting.entitled());
    m_picker->setVisible(!hosting.entitled());
    // The values are handed over as one set even while the picker is hidden, so it is current when
    // it appears.
    PublishHostingPlanPickerWidget::Values values;
    values.period = hosting.checkoutPeriod();
    values.planId = hosting.checkoutPlanId();
    values.busy = hosting.isBusy();
    values.mode = hosting.fleetMode();
    values.region = hosting.fleetRegion();
    values.slug = hosting.fleetSlug();
    m_picker->setValues(values);
}

// Publishes the project and tells the user how it went. The controller's result is empty on
// success and otherwise holds the message to show.
QCoro::Task<void> PublishSitePageWidget::publish()
{
    // Taken before the first await, since the page can be closed while the publish is running.
    const QPointer<PublishSitePageWidget> self(this);
    QCoro::Task<std::optional<QString>> publishing = hostingController().publishSite(m_project);
    const std::optional<QString> result = co_await std::move(publishing);
    if (!self)
        co_return;
    // An empty optional never equals a string, so success passes this test and reaches the snack
    // bar below.
    if (result == kOutOfMemoryText) {
        QCoro::Task<void> telling = showProjectMachineOutOfMemoryDialog(this, m_project);
        co_await std::move(telling);
        // The dialog has already told the user, so no snack bar follows; nothing after this await
        // touches the page.
        co_return;
    }
    publishSnackBar(this, result.value_or(QStringLiteral("Site is live.")));
}

// Asks first and calls the controller only after a yes. There are two awaits, and the page is
// checked after each.
QCoro::Task<void> PublishSitePageWidget::unpublish()
{
    const QPointer<PublishSitePageWidget> self(this);
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(this, QStringLiteral("Unpublish this site?"),
                                                       QStringLiteral("The public URL will stop serving this project."),
                                                       QStringLiteral("Unpublish"), options);
    const bool confirmed = co_await std::move(asking);
    // A closed page counts as a no: the site stays published.
    if (!confirmed || !self)
        co_return;
    QCoro::Task<std::optional<QString>> removing = hostingController().unpublishSite(m_project);
    const std::optional<QString> result = co_await std::move(removing);
    if (!self)
        co_return;
    publishSnackBar(this, result.value_or(QStringLiteral("Site unpublished.")));
}

// Starts the purchase for the choices held by the controller. As in publish(), an empty result
// means success and a text is shown as it is.
QCoro::Task<void> PublishSitePageWidget::checkout()
{
    const QPointer<PublishSitePageWidget> self(this);
    QCoro::Task<std::optional<QString>> buying = hostingController().startCheckout(QPointer<QWidget>(this), m_project);
    const std::optional<QString> result = co_await std::move(buying);
    if (!self)
        co_return;
    publishSnackBar(this, result.value_or(QStringLiteral("Hosting is live.")));
}

} // namespace orvane
