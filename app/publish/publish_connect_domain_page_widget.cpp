/*
 * A form card that previews the DNS record for a host name while it is typed and registers the
 * host on save. Typing rebuilds the preview only; saving goes through the shared
 * ControllerHosting, whose change signal does no more here than enable or disable the button. The
 * saved callback runs only when the save returned no error text.
 */
#include "app/publish/publish_connect_domain_page_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/hosting_dns_records_helper.h"
#include "app/publish/publish_dns_table_widget.h"
#include "app/publish/publish_kit.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

QString connectSubtitle()
{
    return QStringLiteral("Use www or a subdomain. Add one CNAME to ") + AppConstant::sitesCnameTarget() +
           QStringLiteral(". Apex (example.com) is not supported.");
}

} // namespace

PublishConnectDomainPageWidget::PublishConnectDomainPageWidget(const ProjectModel &project,
                                                               std::function<void()> onSaved, QWidget *parent)
    : PublishSectionCardWidget(QStringLiteral("Hostname you already own"), connectSubtitle(), parent),
      m_project(project),
      m_onSaved(std::move(onSaved))
{
    m_text = new OrvaneTextController(QString(), this);
    m_field = new OrvaneTextField(m_text, this);
    m_field->setMaxLines(1);
    FieldDecoration decoration = ThemeHelper::instance().darkTheme().inputDecoration;
    decoration.labelText = QStringLiteral("Hostname");
    decoration.hintText = HostingDnsRecordsHelper::exampleWwwHost;
    m_field->setDecoration(decoration);
    connect(m_field, &OrvaneTextField::changed, this, [this] { refreshPreview(); });
    connect(m_field, &OrvaneTextField::submitted, this, [this] { spawn(save(), "PublishConnect.save"); });
    addWidget(m_field);
    m_save = publishFilledButton(QStringLiteral("Save domain"), this);
    connect(m_save, &OrvaneButton::clicked, this, [this] { spawn(save(), "PublishConnect.save"); });
    auto *row = new QHBoxLayout;
    row->addWidget(m_save);
    row->addStretch(1);
    body()->addLayout(row);
    const auto follow = [this] { m_save->setEnabled(!appContainer().read<ControllerHosting>().isBusy()); };
    connect(&appContainer().read<ControllerHosting>(), &ChangeNotifier::changed, this, follow);
    // Applied once by hand, as the controller may already be busy when the card is created.
    follow();
    // The preview is appended to the card, so this first call must follow the button row for it to
    // appear underneath.
    refreshPreview();
}

void PublishConnectDomainPageWidget::refreshPreview()
{
    // Immediate deletion works because the call comes from the text field, never from the preview
    // itself. It also takes the old widget out of the layout, and on the first call the pointer is
    // null, which delete accepts.
    delete m_preview;
    // Uses the same edge mode that save() sets, so the record shown fits the mode being saved.
    const QList<DnsRecordModel> records = HostingDnsRecordsHelper::recordsFor(HostingEdgeMode::orvane,
                                                                              m_text->text().trimmed());
    if (records.isEmpty()) {
        m_preview = billingTextLabel(QStringLiteral("Enter a hostname to see the CNAME to copy."), this, 12, 400,
                                     OrvaneColors::mutedText);
    } else {
        m_preview = new PublishDnsTableWidget(records, this);
    }
    addWidget(m_preview);
    m_preview->show();
}

QCoro::Task<void> PublishConnectDomainPageWidget::save()
{
    ControllerHosting &hosting = appContainer().read<ControllerHosting>();
    // Enter reaches this coroutine even while the button is disabled, so the busy state is tested
    // again.
    if (hosting.isBusy())
        co_return;
    const QPointer<PublishConnectDomainPageWidget> self(this);
    // Has to come before the save call, which is given only the host text and the project.
    hosting.setDraftEdgeMode(HostingEdgeMode::orvane);
    QCoro::Task<std::optional<QString>> saving = hosting.saveCustomDomain(m_text->text(), m_project);
    const std::optional<QString> result = co_await std::move(saving);
    if (!self)
        co_return;
    publishSnackBar(this, result.value_or(QStringLiteral("Domain saved. Copy the CNAME from the list.")));
    // Runs last, since the Domains page answers it by closing this card and scheduling its
    // deletion.
    if (!result && m_onSaved)
        m_onSaved();
}

} // namespace orvane
