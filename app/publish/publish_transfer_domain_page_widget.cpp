/*
 * Builds a card for moving a bought domain to another registrar. The constructor reads the hosting
 * controller once and picks one of three forms: no domain, a domain without an auth code, or a
 * domain with its code. In the second form the button runs issue(), which has the controller fetch
 * the code and then reports the result. An instance keeps the form it was built with, so showing a
 * new code takes a new instance.
 */
#include "app/publish/publish_transfer_domain_page_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/publish_kit.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace orvane {

namespace {

// A missing name and one made only of spaces both come out as an empty string, which the callers
// take to mean that no domain is owned.
QString ownedName()
{
    return appContainer().read<ControllerHosting>().hosting().ownedDomain.value_or(QString()).trimmed();
}

} // namespace

// Static, like subtitleFor(), because the constructor calls both to feed the base class before
// this object's own members exist. The optional matches the card's parameter; a title is returned
// in both cases.
std::optional<QString> PublishTransferDomainPageWidget::titleFor(const QString &owned)
{
    if (owned.isEmpty())
        return QStringLiteral("Transfer to your account");
    return QStringLiteral("Transfer ") + owned + QStringLiteral(" to your account");
}

QString PublishTransferDomainPageWidget::subtitleFor(const QString &owned)
{
    if (owned.isEmpty())
        return QStringLiteral("This moves a domain you bought from Orvane to your own registrar. Buy a name first.");
    return QStringLiteral("We unlock the name at our registrar and give you the auth / EPP code. Paste it at your "
                          "registrar (including Cloudflare Registrar). Names under 60 days old cannot leave yet. The "
                          "site keeps working on ") +
           AppConstant::productDomain() + QStringLiteral(" until you point DNS yourself.");
}

// Each form ends with its own return, so m_issue is set only in the form that offers the button
// and stays null in the other two.
PublishTransferDomainPageWidget::PublishTransferDomainPageWidget(const ProjectModel &project, QWidget *parent)
    : PublishSectionCardWidget(titleFor(ownedName()), subtitleFor(ownedName()), parent), m_project(project)
{
    const ControllerHosting &hosting = appContainer().read<ControllerHosting>();
    const QString owned = ownedName();
    if (owned.isEmpty()) {
        addWidget(billingTextLabel(QStringLiteral("No Orvane-bought domain on this site yet."), this, 12, 400,
                                   OrvaneColors::mutedText));
        return;
    }
    const QString code = hosting.transferAuthCode().value_or(QString()).trimmed();
    // A blank code is treated like a missing one, so the card offers the button and not an empty
    // label.
    if (code.isEmpty()) {
        addWidget(billingTextLabel(QStringLiteral("Issue the auth code, then start the transfer at the registrar you "
                                                  "want to own this name."),
                                   this, 12, 400, OrvaneColors::mutedText));
        m_issue = publishFilledButton(QStringLiteral("Get auth code"), this);
        // Set once from the state at construction; issue() tests the busy flag again when it runs.
        m_issue->setEnabled(!hosting.isBusy());
        connect(m_issue, &OrvaneButton::clicked, this, [this] { spawn(issue(), "PublishTransfer.issue"); });
        auto *row = new QHBoxLayout;
        row->addWidget(m_issue);
        // The stretch takes the spare width, so the button keeps its natural size at the left.
        row->addStretch(1);
        body()->addLayout(row);
        return;
    }
    auto *codeLabel = billingTextLabel(code, this, 14, 700, OrvaneColors::text);
    // A fixed-width font makes similar characters in the code easier to tell apart. It replaces
    // the label's font, so size and weight are set again here.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    mono.setBold(true);
    codeLabel->setFont(mono);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    addWidget(codeLabel);
    OrvaneButton *copy = publishOutlinedButton(QStringLiteral("Copy auth code"), this);
    const QPointer<PublishTransferDomainPageWidget> self(this);
    // The code is captured by value, so the button copies exactly the text on the label even if
    // the controller's code changes later.
    connect(copy, &OrvaneButton::clicked, this, [self, code] {
        QGuiApplication::clipboard()->setText(code);
        if (self)
            publishSnackBar(self, QStringLiteral("Auth code copied"));
    });
    auto *row = new QHBoxLayout;
    row->addWidget(copy);
    row->addStretch(1);
    body()->addLayout(row);
    addWidget(billingTextLabel(QStringLiteral("Start a transfer-in at your registrar and paste this code. Keep ") + owned +
                                   QStringLiteral(" unlocked until that transfer finishes."),
                               this, 12, 400, OrvaneColors::mutedText));
}

// Requests the auth code and shows the returned message, or the success text when the result is
// empty.
QCoro::Task<void> PublishTransferDomainPageWidget::issue()
{
    ControllerHosting &hosting = appContainer().read<ControllerHosting>();
    // The method is public and the button's state may be out of date, so a call during other
    // hosting work ends here without a message.
    if (hosting.isBusy())
        co_return;
    // The card may be deleted during the await; the result is then dropped without a snack bar.
    const QPointer<PublishTransferDomainPageWidget> self(this);
    QCoro::Task<std::optional<QString>> issuing = hosting.transferOwnedDomainOut(m_project);
    const std::optional<QString> result = co_await std::move(issuing);
    if (self)
        publishSnackBar(this, result.value_or(QStringLiteral("Auth code is ready. Copy it into your registrar.")));
}

} // namespace orvane
