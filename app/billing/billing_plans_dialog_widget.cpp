/*
 * Shows a two-step dialog whose header stays put while the steps change on an inner navigator. The
 * buy button in the first step pushes the token step, and the Back button pops it. m_onTokenStep
 * is the one state the header is drawn from; it is set when the token step is opened and cleared
 * on Back or when the navigator has nothing left to pop. Route changes reach the dialog through an
 * observer, which schedules a header rebuild after the frame. showBillingPlansDialog wraps the
 * widget in a modal route and waits for it to finish.
 */
#include "app/billing/billing_plans_dialog_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/billing/buy_tokens_panel_widget.h"
#include "app/billing/payg_buy_tokens_button.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_observer.h"
#include "app/platform/navigator_route.h"
#include "app/platform/product_analytics_helper.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The amount step sits at most 520 wide, centred at the top.
QWidget *tokensStep()
{
    auto *step = new QWidget;
    auto *row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    auto *panel = new BuyTokensPanelWidget(step);
    panel->setMaximumWidth(520);
    row->addStretch(1);
    // The large stretch gives the panel nearly the whole row until it meets its maximum; the two
    // side stretches then share the rest. In a row 1000 wide the panel stops at 520 and about 240
    // remains on each side.
    row->addWidget(panel, 100);
    row->addStretch(1);
    return step;
}

} // namespace

// Funnels the four kinds of route change into one handler, as the header only needs to know that
// something changed. It holds a plain pointer to the dialog that owns it, so it must be taken off
// the navigator before the dialog goes.
class BillingPlansDialogWidget::RouteObserver : public NavigatorObserver {
public:
    explicit RouteObserver(BillingPlansDialogWidget *dialog) : m_dialog(dialog) {}
    void didPush(Route *, Route *) override { m_dialog->onRouteChanged(); }
    void didPop(Route *, Route *) override { m_dialog->onRouteChanged(); }
    void didRemove(Route *, Route *) override { m_dialog->onRouteChanged(); }
    void didReplace(Route *, Route *) override { m_dialog->onRouteChanged(); }

private:
    BillingPlansDialogWidget *m_dialog;
};

// Lays out icon, texts and button in a row; the texts take the stretch, which keeps the button at
// the right edge. The callback moves into the button and the strip keeps no copy.
TokenTopUpStrip::TokenTopUpStrip(std::function<void()> onBuy, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *tile = new QLabel(this);
    tile->setPixmap(OrvaneIcons::pixmap(QStringLiteral("toll"), 22, QColor::fromRgba(OrvaneColors::accent),
                                        devicePixelRatioF()));
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: rgba(242,102,35,40); border-radius: 10px;"));
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(billingTextLabel(QStringLiteral("Need more tokens?"), this, 15, 700, OrvaneColors::text));
    texts->addWidget(billingTextLabel(QStringLiteral("One-time top-up from $5 — added after checkout."), this, 12,
                                        400, OrvaneColors::mutedText));
    row->addLayout(texts, 1);
    m_buy = new PaygBuyTokensButton(std::move(onBuy), PaygBuyTokensButtonVariant::filled, this);
    row->addWidget(m_buy);
}

void TokenTopUpStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels, so its outer half is not
    // cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, QColor::fromRgba(OrvaneColors::raisedSurface));
    painter.setPen(QColor::fromRgba(OrvaneColors::hairline));
    painter.drawPath(path);
}

BillingPlansDialogWidget::BillingPlansDialogWidget(std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_observer(std::make_unique<RouteObserver>(this))
{
    setObjectName(QStringLiteral("billingPlansDialog"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#billingPlansDialog { background: #1A1A26; border: 1px solid rgba(213,210,208,43); "
                                 "border-radius: 14px; }"));
    auto *column = new QVBoxLayout(this);
    // The steps stay inside the border and clear of its rounded corners.
    column->setContentsMargins(1, 1, 1, 14);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(10);
    m_back = new DialogCloseButton([this] { handleHeaderBack(); }, true, QStringLiteral("Back"), 32, 18,
                                   QStringLiteral("arrow_back"), header);
    headerRow->addWidget(m_back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Both labels start empty; rebuildHeader fills them at the end of the constructor and after
    // each change of step.
    m_title = billingTextLabel(QString(), header, 17, 700, OrvaneColors::text);
    m_subtitle = billingTextLabel(QString(), header, 12, 400, OrvaneColors::mutedText);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);
    m_close = new DialogCloseButton(std::move(onClose), true, QStringLiteral("Close"), 32, 18,
                                    QStringLiteral("close"), header);
    headerRow->addWidget(m_close);
    column->addWidget(header);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(213,210,208,43);"));
    column->addWidget(divider);

    m_navigator = new Navigator(this);
    m_navigator->setRoute(plansRoute, [this](const QVariant &) -> QWidget * {
        auto *step = new QWidget;
        auto *stepColumn = new QVBoxLayout(step);
        stepColumn->setContentsMargins(20, 20, 20, 20);
        stepColumn->addWidget(new TokenTopUpStrip([this] { openPaygCheckout(); }, step));
        stepColumn->addStretch(1);
        return step;
    });
    m_navigator->setRoute(tokensRoute, [](const QVariant &) -> QWidget * { return tokensStep(); });
    // Any other name shows the first step.
    m_navigator->setRouteGenerator([this](const RouteSettings &settings) -> std::unique_ptr<Route> {
        RouteSettings first = settings;
        first.name = plansRoute;
        return m_navigator->routeFor(first);
    });
    column->addWidget(m_navigator, 1);
    // Added before the first push, so that push is observed as well. The header widgets exist by
    // now, which the handler's later rebuild relies on.
    m_navigator->addObserver(m_observer.get());
    if (Route *first = m_navigator->pushNamed(plansRoute))
        first->setTransitionDurations(stepTransitionMs, stepTransitionMs);
    // Called directly, because the rebuild scheduled by the observer would come only after a frame
    // and leave the header blank until then.
    rebuildHeader();
}

// Must run here, while both sides are alive: m_observer is destroyed with the members, but the
// navigator is a child widget and goes later, in the QWidget destructor. The destructor is defined
// in this file because the unique_ptr needs the complete RouteObserver.
BillingPlansDialogWidget::~BillingPlansDialogWidget() { m_navigator->removeObserver(m_observer.get()); }

// Sizes the dialog from the window it sits in, with a 24 margin on each side and 90% of the
// height. A window 600 wide gives 552, one 1280 wide is capped at 1080, and one 300 wide still
// gives the minimum of 320. When the dialog is its own window, 1280 by 800 stands in, so the hint
// is 1080 by 720.
QSize BillingPlansDialogWidget::sizeHint() const
{
    const QWidget *top = window();
    const int windowWidth = top && top != this ? top->width() : 1280;
    const int windowHeight = top && top != this ? top->height() : 800;
    return QSize(std::min(maxWidth, std::max(320, windowWidth - 48)), int(windowHeight * 0.9));
}

// Opens the token step once. The guard stops a second click, made while the step is still sliding
// in, from reporting another checkout or pushing the step twice.
void BillingPlansDialogWidget::openPaygCheckout()
{
    if (m_onTokenStep)
        return;
    appContainer().read<ProductAnalyticsHelper>().checkoutStarted(QStringLiteral("payg_tokens"));
    // Set before the push, so the header already shows the new title as the slide begins.
    m_onTokenStep = true;
    rebuildHeader();
    if (Route *route = m_navigator->pushNamed(tokensRoute))
        route->setTransitionDurations(stepTransitionMs, stepTransitionMs);
}

// Only the flag changes at once; the header follows through the observer when the pop is reported.
void BillingPlansDialogWidget::handleHeaderBack()
{
    m_onTokenStep = false;
    m_navigator->pop();
}

// Also covers pops that did not come from the Back button. It can clear the flag but never sets
// it; that is left to openPaygCheckout.
void BillingPlansDialogWidget::onRouteChanged()
{
    if (!m_navigator->canPop())
        m_onTokenStep = false;
    deferRebuild();
}

// Merges route changes that arrive before the frame ends into a single rebuild.
void BillingPlansDialogWidget::deferRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    afterFrame(this, [this] {
        // Cleared before the rebuild, so a change that comes later can schedule a new one.
        m_rebuildScheduled = false;
        rebuildHeader();
    });
}

void BillingPlansDialogWidget::rebuildHeader()
{
    m_back->setVisible(m_onTokenStep);
    m_title->setText(m_onTokenStep ? QStringLiteral("Buy tokens") : QStringLiteral("Tokens"));
    m_subtitle->setText(m_onTokenStep ? QStringLiteral("One-time top-up · added after checkout")
                                      : QStringLiteral("Top up the tokens your AI turns are paid from"));
}

// Returns at once, showing nothing, if the context widget is already gone. Otherwise it stays
// suspended until the dialog closes, with the builder and options kept alive in the coroutine
// frame.
QCoro::Task<void> showBillingPlansDialog(QPointer<QWidget> context)
{
    if (!context)
        co_return;
    const DialogBuilder builder = [](OrvaneModalRoute *route) -> QWidget * {
        // The close callback may outlive the route; the guarded pointer then reads null and the
        // call does nothing.
        QPointer<OrvaneModalRoute> guard(route);
        return new BillingPlansDialogWidget([guard] {
            if (guard)
                guard->pop();
        });
    };
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("/BillingPlansDialog");
    co_await showAppDialog(context.data(), builder, options);
}

} // namespace orvane
