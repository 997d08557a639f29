/*
 * Lays out the brand column and the sign-in card side by side and keeps the card in step with
 * ControllerAccount. The constructor builds both states of the card at once; render() then only
 * switches visibility, each time the controller reports a change. A tap on the Google button
 * spawns the controller's sign-in, whose progress comes back through that same signal. Fonts, gaps
 * and the card's width are worked out in resizeEvent().
 */
#include "app/account/sign_in_view.h"

#include "app/account/account_entrance.h"
#include "app/account/account_screen_text.h"
#include "app/account/controller_account.h"
#include "app/account/google_sign_in_helper.h"
#include "app/account/sign_in_button_widget.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Makes an empty spacer that takes no height until resizeEvent() gives it one.
QWidget *signInGap(QWidget *parent)
{
    auto *gap = new QWidget(parent);
    gap->setFixedHeight(0);
    return gap;
}

// The card with rounded corners and a soft accent glow behind its border.
class SignInCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The glow is six strokes on the same outline, widest and faintest first: 12 pixels at alpha
    // 0.025 down to 2 pixels at 0.15. They overlap, so the colour is strongest next to the border.
    // The fill is painted last and covers the half of the glow that falls inside the card.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline is inset by 12 pixels because a widget can't paint outside its own
        // rectangle; the widest stroke reaches 6 pixels beyond the outline.
        const QRectF box = QRectF(rect()).adjusted(12, 12, -12, -12);
        for (int i = 6; i >= 1; --i) {
            painter.setPen(QPen(withAlphaColor(OrvaneColors::accent, 0.025 * (7 - i)), i * 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 16, 16);
        }
        painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
        painter.setBrush(rgba(OrvaneColors::raisedSurface));
        painter.drawRoundedRect(box, 16, 16);
    }
};

} // namespace

SignInView::SignInView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignInView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_leftColumn = new QWidget(this);
    auto *left = new QVBoxLayout(m_leftColumn);
    left->setSpacing(0);
    left->addStretch(1);
    m_brandFirst = accountScreenLabel(QStringLiteral("Orvane"), m_leftColumn, OrvaneColors::text);
    left->addWidget(m_brandFirst);
    m_gapBrand = signInGap(m_leftColumn);
    left->addWidget(m_gapBrand);
    m_brandSecond = accountScreenLabel(QStringLiteral("Vivodur"), m_leftColumn, OrvaneColors::accent);
    left->addWidget(m_brandSecond);
    m_gapTagline = signInGap(m_leftColumn);
    left->addWidget(m_gapTagline);
    m_tagline = accountScreenLabel(QStringLiteral("Build complete products with AI.\nDesign, develop, and deploy — all in one place."),
                            m_leftColumn, OrvaneColors::mutedText, Qt::AlignLeft, true);
    left->addWidget(m_tagline);
    left->addStretch(1);
    row->addWidget(m_leftColumn, 5);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addStretch(1);
    m_card = new SignInCard(right);
    // The extra 24 pixels are the 12 pixel inset on both sides, so the visible box is 400 wide.
    // The margins below add the same 12 to a padding of 32.
    m_card->setFixedWidth(400 + 24);
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(12 + 32, 12 + 32, 12 + 32, 12 + 32);
    cardColumn->setSpacing(0);
    m_welcome = accountScreenLabel(QStringLiteral("Welcome back"), m_card, OrvaneColors::text, Qt::AlignHCenter);
    cardColumn->addWidget(m_welcome);
    m_gapSubtitle = signInGap(m_card);
    cardColumn->addWidget(m_gapSubtitle);
    const QString subtitle = QStringLiteral("Sign in to continue building");
    m_subtitle = accountScreenLabel(subtitle, m_card, OrvaneColors::mutedText, Qt::AlignHCenter);
    cardColumn->addWidget(m_subtitle);
    // Holds the same text as the plain subtitle and takes its place while signing in, so the
    // wording stays the same when render() swaps them.
    m_subtitleShimmer = new OrvaneShimmerText(subtitle, m_card);
    m_subtitleShimmer->label()->setAlignment(Qt::AlignHCenter);
    cardColumn->addWidget(m_subtitleShimmer);

    m_buttons = new QWidget(m_card);
    auto *buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    m_gapButtons = signInGap(m_buttons);
    buttons->addWidget(m_gapButtons);
    QPointer<SignInView> self(this);
    // Where Google sign-in is not offered, m_google stays null, so users of googleButton() must
    // check it.
    if (AccountSignInPlatformHelper::offersGoogleSignIn()) {
        // The guarded pointer makes a tap harmless once the view is gone.
        m_google = new SignInButtonWidget(kGoogleLabel, QStringLiteral("g_mobiledata"), [self] {
            if (self)
                spawn(appContainer().read<ControllerAccount>().signInWithGoogle(self), QStringLiteral("signInWithGoogle"));
        });
        buttons->addWidget(m_google);
        m_gapBetweenButtons = signInGap(m_buttons);
        buttons->addWidget(m_gapBetweenButtons);
    } else {
        // The gap is created here too, although no layout holds it, because resizeEvent() sets its
        // height without a check.
        m_gapBetweenButtons = signInGap(m_buttons);
    }
    // Created disabled and without a callback, so it is shown faded and can't be tapped.
    m_apple = new SignInButtonWidget(kAppleLabel, QStringLiteral("apple"), {}, false);
    buttons->addWidget(m_apple);
    cardColumn->addWidget(m_buttons);
    rightLayout->addWidget(m_card, 0, Qt::AlignHCenter);
    rightLayout->addStretch(1);
    row->addWidget(right, 4);

    fadeInAccountWidget(m_brandFirst, 0, 600);
    fadeInAccountWidget(m_brandSecond, 100, 600);
    fadeInAccountWidget(m_tagline, 200, 600);
    fadeInAccountWidget(m_card, 300, 600);

    // With this view as the receiver, Qt drops the connection when the view is destroyed, while
    // the controller may live on.
    connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, this, &SignInView::render);
    // The signal reports only later changes, so the state at creation has to be applied here.
    render();
}

// isHidden() tells what render() has set, even while the view itself is not on screen; isVisible()
// would be false then.
bool SignInView::buttonsShown() const { return !m_buttons->isHidden(); }

bool SignInView::subtitleShimmers() const { return !m_subtitleShimmer->isHidden(); }

// The buttons and the plain subtitle show together, and the shimmer shows exactly when they don't.
void SignInView::render()
{
    const bool signingIn = appContainer().read<ControllerAccount>().isSigningIn();
    m_buttons->setVisible(!signingIn);
    m_subtitle->setVisible(!signingIn);
    m_subtitleShimmer->setVisible(signingIn);
}

// The card gets at most the right column's share of the width, 4 of 9 parts, less 16 pixels, held
// between 240 and 424. A view 1600 wide gives 695 and so 424, one of 900 gives 384, and one of 500
// gives 206 and so 240.
void SignInView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double h = height();
    // 400 wide with room for the glow; a narrow window narrows it.
    m_card->setFixedWidth(std::max(240, std::min(400 + 24, width() * 4 / 9 - 16)));
    const int side = int(std::lround(h * 0.06));
    m_leftColumn->layout()->setContentsMargins(side, 0, side, 0);
    QFont brand = orvaneFont(CustomTextSize::size40(this), 800);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, -1.0);
    m_brandFirst->setFont(brand);
    // The same font object serves both brand lines, so they share size and letter spacing and
    // differ in weight alone.
    brand.setWeight(QFont::Light);
    m_brandSecond->setFont(brand);
    m_tagline->setFont(orvaneFont(CustomTextSize::size16(this)));
    m_welcome->setFont(orvaneFont(CustomTextSize::size24(this), 600));
    m_subtitle->setFont(orvaneFont(CustomTextSize::size14(this)));
    // Must match the plain subtitle's font, or the text would jump when render() swaps the two.
    m_subtitleShimmer->label()->setFont(orvaneFont(CustomTextSize::size14(this)));
    m_gapBrand->setFixedHeight(int(std::lround(h * 0.012)));
    m_gapTagline->setFixedHeight(int(std::lround(h * 0.03)));
    m_gapSubtitle->setFixedHeight(int(std::lround(h * 0.008)));
    m_gapButtons->setFixedHeight(int(std::lround(h * 0.04)));
    m_gapBetweenButtons->setFixedHeight(int(std::lround(h * 0.016)));
}

void SignInView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), rgba(OrvaneColors::baseSurface));
}

} // namespace orvane
