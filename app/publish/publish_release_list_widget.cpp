/*
 * Lists a site's deploys as rows and shows that list in a modal dialog. The widget builds its rows
 * once, in the order given, and has no way to update them, so new data needs a new widget.
 * showPublishReleasesDialog wraps it in a dialog shell, or puts a short message in its place when
 * there are no deploys, and finishes when the awaited dialog does.
 */
#include "app/publish/publish_release_list_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/publish/hosting_release_list_helper.h"
#include "app/publish/publish_kit.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

PublishReleaseListWidget::PublishReleaseListWidget(const QList<HostingDeployModel> &deploys,
                                                   const QString &currentReleaseId, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (int i = 0; i < deploys.size(); ++i) {
        const HostingDeployModel &deploy = deploys[i];
        // Dividers go between rows only: three deploys get two.
        if (i > 0)
            column->addWidget(publishDivider(this));
        auto *row = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->setSpacing(2);
        auto *id = billingTextLabel(QString(), this, 12, 500, OrvaneColors::text);
        id->setWordWrap(false);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(12);
        // The font has to be set before the text is elided, because the cut is measured with this
        // label's own metrics.
        id->setFont(mono);
        // Cuts the id to 320 pixels with an ellipsis at the end; the tooltip keeps the whole id.
        id->setText(id->fontMetrics().elidedText(deploy.releaseId, Qt::ElideRight, 320));
        id->setToolTip(deploy.releaseId);
        left->addWidget(id);
        const QString date = HostingReleaseListHelper::formatDeployedAt(deploy.createdAt);
        // An empty date adds no label, so such a row is one line high on the left.
        if (!date.isEmpty())
            left->addWidget(billingTextLabel(date, this, 11, 400, OrvaneColors::mutedText));
        row->addLayout(left, 1);
        const QString status = HostingReleaseListHelper::statusLabel(currentReleaseId, deploy.releaseId, deploy.status);
        // Compares with the exact text from statusLabel; if that wording changes, the live row
        // loses its bold, brighter style.
        const bool live = status == QLatin1String("Live");
        row->addWidget(billingTextLabel(status, this, 12, live ? 700 : 500,
                                        live ? OrvaneColors::text : OrvaneColors::mutedText),
                       0, Qt::AlignTop);
        column->addLayout(row);
    }
}

// The parameters are taken by value because a coroutine can outlive the caller's variables; the
// QPointer turns null if the screen is destroyed.
QCoro::Task<void> showPublishReleasesDialog(QPointer<QWidget> screen, QString currentReleaseId,
                                            QList<HostingDeployModel> deploys)
{
    if (!screen)
        co_return;
    // Captures copies of the id and the list, so the builder does not depend on this function's
    // own variables when it runs.
    const DialogBuilder builder = [currentReleaseId, deploys](OrvaneModalRoute *route) -> QWidget * {
        QWidget *content = nullptr;
        if (deploys.isEmpty()) {
            content = billingTextLabel(QStringLiteral("No releases yet. Publish to create the first one."), nullptr, 13,
                                       400, OrvaneColors::mutedText);
        } else {
            // Created without a parent, like the message above, and handed to the shell as its
            // content.
            content = new PublishReleaseListWidget(deploys, currentReleaseId);
        }
        auto *close = new OrvaneButton(QStringLiteral("Close"), ThemeHelper::orvaneDialogCancelButtonStyle());
        // The click may come after the route is gone; the guard is then null and the click does
        // nothing.
        const QPointer<OrvaneModalRoute> guard(route);
        QObject::connect(close, &OrvaneButton::clicked, close, [guard] {
            if (guard)
                guard->pop();
        });
        OrvaneDialogShellOptions shell;
        shell.title = QStringLiteral("Releases");
        shell.subtitle = QStringLiteral("Recent publishes for this site.");
        shell.icon = QStringLiteral("history");
        shell.maxWidth = 520;
        shell.scrollable = true;
        shell.content = content;
        shell.actions = QList<QWidget *>{close};
        return new OrvaneDialogShell(shell);
    };
    OrvaneDialogOptions options;
    options.routeSettings = QStringLiteral("/PublishReleasesDialog");
    QCoro::Task<std::optional<QVariant>> showing = showOrvaneDialog(screen.data(), builder, options);
    // Suspends until the dialog's task completes, and drops its result because this dialog asks
    // for no answer.
    co_await std::move(showing);
}

} // namespace orvane
