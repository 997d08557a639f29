/*
 * Shows how much disk and bandwidth a site uses against its limits, with its CPU and memory
 * between the two meters. The constructor lays out the rows and subscribes to both the hosting and
 * the project controller, because usage comes from the first and the plan's size from the second.
 * Either signal runs refresh(), which recomputes the limits and refills the labels and bars.
 */
#include "app/publish/publish_usage_page_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/billing/hosting_quota_helper.h"
#include "app/billing/storage_bundle_pricing_helper.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/project/controller_project.h"
#include "app/publish/buy_storage_bundles_dialog_widget.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/publish_kit.h"
#include "app/publish/publish_meter_bar.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

// The defaults describe the included plan and are used whenever the open project is not the one
// the site belongs to.
struct UsageResources {
    qint64 diskGb = 5;
    qint64 vcpu = 1;
    qint64 ramGb = 1;
};

// The open project's plan when the site is its own; the included plan else.
UsageResources usageResources(const std::optional<ProjectModel> &project, const SiteHostingModel &site)
{
    UsageResources resources;
    // During a project switch the two controllers can name different projects; comparing ids keeps
    // one project's plan from being applied to another's usage.
    if (project && project->uid == site.projectId) {
        // A negative size becomes 0, which refresh() then treats as no capacity.
        resources.diskGb = std::max<qint64>(project->hostingStorageGb, 0);
        resources.vcpu = project->hostingCpu;
        resources.ramGb = project->hostingRamGb;
    }
    return resources;
}

// Adds a caption with its value on the right and a bar underneath. The value label is the return
// value and the bar comes back through meter, so the caller can update both later.
QLabel *meterRow(const QString &label, QVBoxLayout *column, QWidget *parent, PublishMeterBar **meter)
{
    auto *row = new QHBoxLayout;
    // The stretch of 1 gives the caption the spare width and pushes the value to the right edge.
    row->addWidget(billingTextLabel(label, parent, 12, 500, OrvaneColors::mutedText), 1);
    auto *value = billingTextLabel(QString(), parent, 12, 600, OrvaneColors::text);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    column->addLayout(row);
    *meter = new PublishMeterBar(0.0, parent);
    column->addWidget(*meter);
    return value;
}

} // namespace

PublishUsagePageWidget::PublishUsagePageWidget(QWidget *parent)
    : PublishSectionCardWidget(QStringLiteral("Usage"),
                               QStringLiteral("This plan's CPU, RAM, and published-site disk. Version control still "
                                              "uses the 200 MB account pool unless you buy more."),
                               parent)
{
    m_storageValue = meterRow(QStringLiteral("Storage"), body(), this, &m_storageMeter);
    m_resources = billingTextLabel(QString(), this, 12, 400, OrvaneColors::mutedText);
    addWidget(m_resources);
    m_addStorage = publishOutlinedButton(QStringLiteral("Add published-site storage"), this);
    connect(m_addStorage, &OrvaneButton::clicked, this, [this] {
        // The project is read at the click, as it may have changed or closed since the card was
        // built.
        const std::optional<ProjectModel> project = appContainer().read<ControllerProject>().project();
        if (!project)
            return;
        const qint64 used = appContainer().read<ControllerHosting>().hosting().storageBytes;
        spawn(showBuyStorageBundlesDialog(QPointer<QWidget>(this), StorageBundleKind::hosting, *project, used),
              "PublishUsage.addStorage");
    });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_addStorage);
    buttonRow->addStretch(1);
    body()->addLayout(buttonRow);
    // Added after the button row, since the order of these calls is the order on the card.
    m_bandwidthValue = meterRow(QStringLiteral("Bandwidth"), body(), this, &m_bandwidthMeter);

    // Both connections are needed: a plan change may arrive with the project alone, without a
    // hosting change.
    connect(&appContainer().read<ControllerHosting>(), &ChangeNotifier::changed, this, &PublishUsagePageWidget::refresh);
    connect(&appContainer().read<ControllerProject>(), &ChangeNotifier::changed, this, &PublishUsagePageWidget::refresh);
    refresh();
}

void PublishUsagePageWidget::refresh()
{
    const SiteHostingModel &site = appContainer().read<ControllerHosting>().hosting();
    const std::optional<ProjectModel> project = appContainer().read<ControllerProject>().project();
    const UsageResources resources = usageResources(project, site);
    const qint64 capacity = resources.diskGb * StorageBundlePricingHelper::bytesPerGb;
    m_storageValue->setText(HostingQuotaHelper::storageLabel(capacity, site.storageBytes));
    // The test avoids a division by zero when the plan has no disk; the bar is then empty. With 5
    // GB of capacity and 2.5 GB stored the fill is 0.5.
    m_storageMeter->setFill(capacity > 0 ? double(site.storageBytes) / double(capacity) : 0.0);
    m_resources->setText(QString::number(resources.vcpu) + QStringLiteral(" CPU · ") +
                         QString::number(resources.ramGb) + QStringLiteral(" GB memory"));
    // Buying storage needs a project, so the button is off without one.
    m_addStorage->setEnabled(bool(project));
    const qint64 allowance = AppConstant::monthlyBandwidthAllowanceBytes;
    // The allowance is one app-wide constant, so unlike the disk limit it does not change with the
    // project's plan.
    m_bandwidthValue->setText(HostingQuotaHelper::bandwidthLabel(allowance, site.bandwidthBytesMonth));
    m_bandwidthMeter->setFill(double(site.bandwidthBytesMonth) / double(allowance));
}

} // namespace orvane
