#include "app/support/support_access_mode_dialog.h"

#include "app/platform/navigator.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"

#include <QFuture>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace orvane {
namespace {

// A tile: icon, title and subtitle, chevron; the border and the icon take
// the accent while the pointer is over it.
class SupportAccessModeTile : public QPushButton {
public:
    SupportAccessModeTile(QString title, QString subtitle, QString icon, QWidget *parent)
        : QPushButton(title + QLatin1Char('\n') + subtitle, parent), m_title(std::move(title)),
          m_subtitle(std::move(subtitle)), m_icon(std::move(icon))
    {
        setCursor(Qt::PointingHandCursor);
        setAutoDefault(false);
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(68);
        OrvaneFocusRing::track();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool hovered = underMouse();
        const QColor accent = QColor::fromRgba(OrvaneColors::accent);
        painter.setBrush(QColor::fromRgba(hovered ? OrvaneColors::hoverSurface : OrvaneColors::raisedSurface));
        painter.setPen(QPen(hovered ? accent : QColor::fromRgba(OrvaneColors::hairline), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const double middle = height() / 2.0;
        OrvaneIcons::paint(painter, QRectF(16, middle - 12, 24, 24), m_icon, 22,
                           hovered ? accent : QColor::fromRgba(OrvaneColors::mutedText));
        QFont font = this->font();
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(OrvaneColors::text));
        painter.drawText(QRectF(52, middle - 20, width() - 100, 20), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        font.setPixelSize(12);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(OrvaneColors::mutedText));
        painter.drawText(QRectF(52, middle, width() - 100, 20), Qt::AlignLeft | Qt::AlignVCenter, m_subtitle);
        OrvaneIcons::paint(painter, QRectF(width() - 36, middle - 10, 20, 20), QStringLiteral("chevron_right"), 20,
                           QColor::fromRgba(OrvaneColors::faintText));
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 10);
    }
    // A tile is chosen from the keyboard as the kit's buttons are: Return,
    // Enter or Space (a dialog's push button that is no default one ignores
    // the first two).
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!OrvaneFocusRing::pressOnKey(event, [this] { click(); }))
            QPushButton::keyPressEvent(event);
    }

private:
    QString m_title;
    QString m_subtitle;
    QString m_icon;
};

} // namespace

SupportAccessModeDialog::SupportAccessModeDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Open support as"));
    setFixedWidth(440);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *tiles = new QWidget;
    auto *tileLayout = new QVBoxLayout(tiles);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->setSpacing(10);
    m_clientTile = new SupportAccessModeTile(QStringLiteral("My support"), QStringLiteral("Get help for your apps"),
                                             QStringLiteral("person"), tiles);
    m_clientTile->setObjectName(QStringLiteral("supportAccessModeClientTile"));
    m_staffTile = new SupportAccessModeTile(QStringLiteral("Support desk"),
                                            QStringLiteral("Respond to customer tickets"),
                                            QStringLiteral("headset_mic"), tiles);
    m_staffTile->setObjectName(QStringLiteral("supportAccessModeStaffTile"));
    tileLayout->addWidget(m_clientTile);
    tileLayout->addWidget(m_staffTile);

    OrvaneDialogShellOptions options;
    options.title = QStringLiteral("Open support as");
    options.subtitle = QStringLiteral("Choose whether you are getting help or responding as staff.");
    options.icon = QStringLiteral("support_agent");
    options.iconColor = QColor::fromRgba(OrvaneColors::accent);
    options.maxWidth = 440;
    options.content = tiles;
    // The frame's close button answers nothing, as Escape does.
    options.onClose = [this] { reject(); };
    auto *shell = new OrvaneDialogShell(options, this);
    shell->setObjectName(QStringLiteral("supportAccessModeShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell);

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
