#include "app/support/support_access_mode_dialog.h"

#include "app/platform/navigator.h"

#include <QFuture>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace orvane {
namespace {
QPushButton *makeAccessModeTile(const QString &title, const QString &subtitle, const QString &objectName,
                                QWidget *parent)
{
    auto *tile = new QPushButton(title + QLatin1Char('\n') + subtitle, parent);
    tile->setObjectName(objectName);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setAutoDefault(false);
    return tile;
}
} // namespace

SupportAccessModeDialog::SupportAccessModeDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Open support as"));
    setFixedWidth(440);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Open support as"), this);
    title->setObjectName(QStringLiteral("supportAccessModeTitle"));
    auto *subtitle = new QLabel(QStringLiteral("Choose whether you are getting help or responding as staff."), this);
    subtitle->setObjectName(QStringLiteral("supportAccessModeSubtitle"));
    subtitle->setWordWrap(true);
    m_clientTile = makeAccessModeTile(QStringLiteral("My support"), QStringLiteral("Get help for your apps"),
                                      QStringLiteral("supportAccessModeClientTile"), this);
    m_staffTile = makeAccessModeTile(QStringLiteral("Support desk"), QStringLiteral("Respond to customer tickets"),
                                     QStringLiteral("supportAccessModeStaffTile"), this);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(m_clientTile);
    layout->addWidget(m_staffTile);

    connect(m_clientTile, &QPushButton::clicked, this, [this] { choose(SupportAccessMode::client); });
    connect(m_staffTile, &QPushButton::clicked, this, [this] { choose(SupportAccessMode::staff); });
}

void SupportAccessModeDialog::choose(SupportAccessMode mode)
{
    m_chosen = mode;
    accept();
}

QCoro::Task<std::optional<SupportAccessMode>> showSupportAccessModeDialog(QWidget *context)
{
    Navigator *navigator = Navigator::isMounted(context) ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;

    // No parent: the navigator adopts the dialog, so widgets inside it find
    // the navigator.
    QPointer<SupportAccessModeDialog> dialog = new SupportAccessModeDialog;
    auto promise = std::make_shared<QPromise<std::optional<SupportAccessMode>>>();
    QFuture<std::optional<SupportAccessMode>> answer = promise->future();
    promise->start();
    // A named type: a lambda type stored in the coroutine frame has no linkage.
    const std::function<void(std::optional<SupportAccessMode>)> settle = [promise](std::optional<SupportAccessMode> mode) {
        if (promise->future().isFinished())
            return;
        promise->addResult(mode);
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [settle, dialog] { settle(dialog->chosenMode()); });
    // Destroyed with its parent window before closing: no answer.
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(std::nullopt); });

    navigator->showDialogRoute(dialog, RouteSettings{});
    co_await answer;
    if (dialog)
        dialog->deleteLater();
    co_return answer.result();
}

} // namespace orvane
