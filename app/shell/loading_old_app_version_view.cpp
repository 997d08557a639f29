/*
 * Mirrors the update controller in a column of labels, a progress bar and a retry button, and also
 * sets the update going. After the constructor, a deferred call spawns startDesktopUpdate(), which
 * refreshes the requirement and then starts the flow. Changes in the controller come back through
 * the watcher to render(), which sets texts and visibility and then reuses resizeEvent() for icon
 * and fonts. The phase lives in the controller alone; the view itself only remembers that it has
 * started the update.
 */
#include "app/shell/loading_old_app_version_view.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/navigator_pop_guard.h"
#include "app/shell/app_update_progress_bar_widget.h"
#include "app/shell/controller_app_update.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *centredLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void styleLabel(QLabel *label, const QFont &font, const QColor &color)
{
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// The failed and relaunching phases use their fixed text even if the controller has a detail.
// Other phases prefer a non-empty detail and fall back to a text of their own: downloading with an
// empty detail gives "Downloading update…", with any other detail it gives that detail.
QString detailFor(const ControllerAppUpdate &update)
{
    switch (update.phase()) {
    case AppUpdatePhase::failed:
        return QStringLiteral("The installer did not finish. You can retry without losing your project.");
    case AppUpdatePhase::relaunching:
        return QStringLiteral(
            "Orvane Vivodur will close, install the update, then reopen. Windows may ask for permission.");
    default:
        break;
    }
    if (!update.detail().isEmpty())
        return update.detail();
    switch (update.phase()) {
    case AppUpdatePhase::waitingForAi:
        return QStringLiteral("Orvane Vivodur will update after AI finishes");
    case AppUpdatePhase::downloading:
        return QStringLiteral("Downloading update…");
    case AppUpdatePhase::installing:
        return QStringLiteral("Installing update…");
    default:
        return QStringLiteral("Update required");
    }
}

// The view comes as a QPointer because it can be destroyed during the refresh. The controller is
// taken from the container, so the flow does not depend on the view once it has started.
QCoro::Task<void> startDesktopUpdate(QPointer<LoadingOldAppVersionView> view)
{
    auto &update = appContainer().read<ControllerAppUpdate>();
    update.attachConfigListener();
    co_await update.refreshUpdateRequirement();
    // The phase is read after the refresh, which can change it; if it is idle, no flow is started.
    if (!view || update.phase() == AppUpdatePhase::idle)
        co_return;
    co_await update.startUpdateFlow();
}

} // namespace

QString LoadingOldAppVersionView::titleForPhase(int phase)
{
    // The header passes the phase as an int and so needs no definition of the enum. There is no
    // default label, so compilers can warn about an unhandled phase, and a value outside the enum
    // gets the title at the end.
    switch (AppUpdatePhase(phase)) {
    case AppUpdatePhase::waitingForAi:
        return QStringLiteral("Update scheduled");
    case AppUpdatePhase::downloading:
        return QStringLiteral("Downloading update");
    case AppUpdatePhase::installing:
        return QStringLiteral("Installing update");
    case AppUpdatePhase::relaunching:
        return QStringLiteral("Restarting");
    case AppUpdatePhase::failed:
        return QStringLiteral("Update failed");
    case AppUpdatePhase::idle:
    case AppUpdatePhase::updateRequired:
        break;
    }
    return QStringLiteral("Update required");
}

LoadingOldAppVersionView::LoadingOldAppVersionView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoadingOldAppVersionView"));
    new NavigatorPopGuard(this, [] { return false; });
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::baseSurface));
    setPalette(pal);

    auto *outer = new QHBoxLayout(this);
    auto *columnHost = new QWidget(this);
    columnHost->setMaximumWidth(480);
    // The stretches 1, 4 and 1 give the column about four sixths of the width until the maximum
    // applies: a view 600 wide gives about 400, and from about 720 on it stays at 480 and the
    // sides take the rest.
    outer->addStretch(1);
    outer->addWidget(columnHost, 4);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(columnHost);
    column->setSpacing(0);
    column->addStretch(1);
    m_icon = new QLabel(columnHost);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_gapIcon = new QWidget(columnHost);
    column->addWidget(m_gapIcon);
    m_title = centredLabel(columnHost);
    column->addWidget(m_title);
    column->addSpacing(8);
    m_version = centredLabel(columnHost);
    column->addWidget(m_version);
    column->addSpacing(12);
    m_detail = centredLabel(columnHost);
    column->addWidget(m_detail);
    column->addSpacing(24);
    m_progress = new AppUpdateProgressBarWidget(columnHost);
    column->addWidget(m_progress);
    column->addSpacing(12);
    m_error = centredLabel(columnHost);
    column->addWidget(m_error);
    m_gapError = new QWidget(columnHost);
    column->addWidget(m_gapError);
    m_retry = new OrvaneButton(QStringLiteral("Retry"), ThemeHelper::orvaneFilledButtonStyle(), columnHost);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_retry, &OrvaneButton::clicked, this, &LoadingOldAppVersionView::retry);

    watch<ControllerAppUpdate>(this, [this] { render(); });
    // The watcher reports later changes only after this first call has filled the labels, which
    // are created empty.
    render();
    afterFrame(this, [this] {
        if (_updateStarted)
            return;
        // Set before the spawn, so the automatic start happens at most once per view; retry() does
        // not go through this flag.
        _updateStarted = true;
        spawn(startDesktopUpdate(QPointer<LoadingOldAppVersionView>(this)),
              QStringLiteral("LoadingOldAppVersionView._startDesktopUpdate"));
    });
}

// The failure is handed back to the controller before the flow starts again. The listener and the
// refresh from startDesktopUpdate() are not repeated.
void LoadingOldAppVersionView::retry()
{
    auto &update = appContainer().read<ControllerAppUpdate>();
    update.retryAfterFailure();
    spawn(update.startUpdateFlow(), QStringLiteral("LoadingOldAppVersionView.retry"));
}

void LoadingOldAppVersionView::render()
{
    const auto &update = appContainer().read<ControllerAppUpdate>();
    const bool failed = update.phase() == AppUpdatePhase::failed;
    m_title->setText(titleForPhase(int(update.phase())));
    m_version->setVisible(update.requiredVersion().has_value());
    m_version->setText(QStringLiteral("Version ") + update.requiredVersion().value_or(QString()));
    m_detail->setText(detailFor(update));
    m_progress->setVisible(!failed);
    // The progress bar is never given the idle phase; it gets updateRequired instead, which
    // matches the title that titleForPhase() returns for idle.
    const AppUpdatePhase shown =
        update.phase() == AppUpdatePhase::idle ? AppUpdatePhase::updateRequired : update.phase();
    m_progress->setState(update.progress(), shown);
    const bool showError = failed && update.errorMessage().has_value();
    m_error->setVisible(showError);
    m_error->setText(update.errorMessage().value_or(QString()));
    m_gapError->setVisible(showError);
    m_retry->setVisible(showError);
    // The glyph depends on the phase as well as on the size, so the badge is redrawn here too. The
    // null event marks a call that does not come from Qt and skips the base class.
    resizeEvent(nullptr);
}

void LoadingOldAppVersionView::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    const auto &update = appContainer().read<ControllerAppUpdate>();
    // A height of 0 is replaced by 720, so the icon never gets a size of zero. For a height of 800
    // the icon is 36.8, the circle 74, and the gaps are 24 and 32.
    const double h = height() > 0 ? height() : 720;
    const double iconSize = h * 0.046;
    const bool failed = update.phase() == AppUpdatePhase::failed;
    const QPixmap glyph = OrvaneIcons::pixmap(failed ? QStringLiteral("error_outline")
                                                     : QStringLiteral("system_update_alt"),
                                              iconSize, QColor::fromRgba(OrvaneColors::accent), devicePixelRatioF());
    const int circle = int(std::lround(iconSize * 2));
    // The pixmap is sized in device pixels and then given the ratio, so the painter below works in
    // logical units: at a ratio of 2 a circle of 74 takes 148 pixels and is still drawn as 74.
    QPixmap badge(circle * devicePixelRatioF(), circle * devicePixelRatioF());
    badge.setDevicePixelRatio(devicePixelRatioF());
    badge.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the label.
        QPainter p(&badge);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaColor(OrvaneColors::accent, 0.20));
        p.drawEllipse(QRectF(0, 0, circle, circle));
        // Centres the glyph: with a circle of 74 and an icon of 36.8 the offset is 18.6 on both
        // axes.
        p.drawPixmap(QPointF((circle - iconSize) / 2.0, (circle - iconSize) / 2.0), glyph);
    }
    m_icon->setPixmap(badge);
    m_gapIcon->setFixedHeight(int(std::lround(h * 0.03)));
    m_gapError->setFixedHeight(int(std::lround(h * 0.04)));
    styleLabel(m_title, orvaneFont(CustomTextSize::size20(this), 700), QColor::fromRgba(OrvaneColors::text));
    styleLabel(m_version, orvaneFont(CustomTextSize::size13(this), 400), QColor::fromRgba(OrvaneColors::mutedText));
    styleLabel(m_detail, orvaneFont(CustomTextSize::size14(this), 400), QColor::fromRgba(OrvaneColors::text));
    styleLabel(m_error, orvaneFont(CustomTextSize::size13(this), 400), QColor::fromRgba(OrvaneColors::accent));
}

QString LoadingOldAppVersionView::titleText() const { return m_title->text(); }
// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// window is not shown yet, and the text would then be reported as empty.
QString LoadingOldAppVersionView::versionText() const { return m_version->isHidden() ? QString() : m_version->text(); }
QString LoadingOldAppVersionView::detailText() const { return m_detail->text(); }
QString LoadingOldAppVersionView::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }
bool LoadingOldAppVersionView::showsProgress() const { return !m_progress->isHidden(); }

} // namespace orvane
