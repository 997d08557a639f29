/*
 * Builds the offline view and handles the two ways out of it. The network watcher goes straight to
 * _leaveWhenOnline(), while the button goes through reconnect() and _reconnect(), which asks the
 * back end first. _isReconnecting controls the look of the button through render(), and _isLeaving
 * keeps the two ways from both navigating. Sizes and fonts are set in resizeEvent() because they
 * follow the size of the view.
 */
#include "app/shell/loading_no_internet_view.h"

#include "app/account/account_profile_setup_helper.h"
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_pop_guard.h"
#include "app/remote/controller_network.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *centeredText(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    // Without this, QLabel guesses the format and could take text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void paintLabel(QLabel *label, const QFont &font, QRgb color)
{
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
}

} // namespace

LoadingNoInternetView::LoadingNoInternetView(QWidget *parent) : FirstViewBackgroundWidget(parent)
{
    setObjectName(QStringLiteral("LoadingNoInternetView"));
    new NavigatorPopGuard(this, [] { return false; });
    setGlow(0.22, 1.6, 0.16, withAlphaColor(OrvaneColors::accent, 0.18), withAlphaColor(OrvaneColors::amber, 0.06),
            0.45);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addStretch(1);
    m_logo = new BrandLogoWidget(this);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_gapLogo = new QWidget(this);
    column->addWidget(m_gapLogo);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_gapIcon = new QWidget(this);
    column->addWidget(m_gapIcon);
    m_title = centeredText(this, kTitle);
    column->addWidget(m_title);
    column->addSpacing(10);
    m_body = centeredText(this, kBody);
    column->addWidget(m_body);
    m_gapButton = new QWidget(this);
    column->addWidget(m_gapButton);

    m_button = new OrvaneButton(QStringLiteral("Reconnect"), ThemeHelper::orvaneFilledButtonStyle(), this);
    // The shimmer lies over the face of the button and carries the same caption, so render() shows
    // one of the two at a time.
    auto *buttonLayout = new QStackedLayout(m_button);
    m_shimmer = new OrvaneShimmerText(QStringLiteral("Reconnect"), m_button);
    buttonLayout->addWidget(m_shimmer);
    m_shimmer->hide();
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_button, &OrvaneButton::clicked, this, &LoadingNoInternetView::reconnect);

    // Can fire several times while online; the repeated tasks end at the _isLeaving test.
    watch<ControllerNetwork>(this, [this] {
        auto &network = appContainer().read<ControllerNetwork>();
        // A status that is not known yet does not count as online.
        if (network.statusKnown() && network.isConnected())
            spawn(_leaveWhenOnline(), QStringLiteral("LoadingNoInternetView.leave"));
    });
    render();
}

// For a view of 1000 x 800 the logo is 220, the icon 48, and the three gaps are 24, 16 and 48
// high.
void LoadingNoInternetView::resizeEvent(QResizeEvent *event)
{
    FirstViewBackgroundWidget::resizeEvent(event);
    // A very narrow view would round to 0, for example 2 * 0.22, so the logo size is kept at 1 or
    // more.
    const int logo = qMax(1, int(std::lround(width() * 0.22)));
    m_logo->setLogoSize(logo);
    m_gapLogo->setFixedHeight(int(std::lround(height() * 0.03)));
    const double iconSize = height() * 0.06;
    m_icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("wifi_off"), iconSize,
                                          withAlphaColor(OrvaneColors::accent, 0.85), devicePixelRatioF()));
    m_gapIcon->setFixedHeight(int(std::lround(height() * 0.02)));
    m_gapButton->setFixedHeight(int(std::lround(height() * 0.06)));
    paintLabel(m_title, orvaneFont(CustomTextSize::size20(this), 700), OrvaneColors::text);
    paintLabel(m_body, orvaneFont(CustomTextSize::size14(this), 400), OrvaneColors::mutedText);
}

void LoadingNoInternetView::render()
{
    m_button->setEnabled(!_isReconnecting);
    m_shimmer->setVisible(_isReconnecting);
    m_button->setText(_isReconnecting ? QString() : QStringLiteral("Reconnect"));
}

void LoadingNoInternetView::reconnect()
{
    if (_isReconnecting)
        return;
    // Set before the task is spawned, so a second call during the check returns above and only one
    // check runs at a time.
    _isReconnecting = true;
    render();
    spawn(_reconnect(), QStringLiteral("LoadingNoInternetView.reconnect"));
}

QCoro::Task<void> LoadingNoInternetView::_reconnect()
{
    // The view can be destroyed while a call below is awaited, so self is tested after each await
    // before a member is touched.
    QPointer<LoadingNoInternetView> self(this);
    try {
        const bool online = co_await appContainer().read<ControllerNetwork>().checkBackEndReachable();
        if (!self)
            co_return;
        if (online) {
            co_await _leaveWhenOnline();
        } else if (auto *messenger = OrvaneScaffoldMessenger::of(this)) {
            messenger->showSnackBar(SnackBarRequest{.key = QString(), .content = kStillOffline});
        }
        // Leaving may have destroyed the view, hence the second test. If it still exists, the
        // button becomes usable again whatever the outcome was.
        if (self) {
            _isReconnecting = false;
            render();
        }
    } catch (...) {
        if (self) {
            _isReconnecting = false;
            render();
        }
        // The button is restored first, then the error goes on to the spawned task instead of
        // being swallowed here.
        throw;
    }
}

QCoro::Task<void> LoadingNoInternetView::_leaveWhenOnline()
{
    // Both ways out can arrive here. Nothing is awaited between this test and the assignment
    // below, so on the GUI thread the second arrival finds the flag set.
    if (_isLeaving || !Navigator::isMounted(this))
        co_return;
    _isLeaving = true;
    auto &navigation = appContainer().read<ControllerNavigator>();
    // A true result ends the work without opening another route.
    if (navigation.popNoInternetOverlay(this))
        co_return;
    // The call above may have changed the navigator, so the view is tested again before it serves
    // as the context for a new route.
    if (!Navigator::isMounted(this))
        co_return;
    if (appContainer().read<ControllerAccount>().isUserSignedIn())
        AccountProfileSetupHelper::routeSignedInHome(this);
    else
        navigation.goToSignInView(this);
}

} // namespace orvane
