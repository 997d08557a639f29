/*
 * Lays out a referral code with its explanation, expiry date and action buttons, all from the
 * inputs stored at construction. Two things steer the result: whether the code has expired, which
 * is read once, and which of the two insights are present. The primary insight takes the headline;
 * the secondary one moves up when it is alone and otherwise gets a banner. The buttons only call
 * back to the owner, so a new code or a finished rotation shows once the owner builds a new panel.
 */
#include "app/sales/sales_referral_panel_widget.h"

#include "app/core/clock.h"
#include "app/ui/orvane_ring_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// An empty insight and any tone other than warning or success share the last colour. The optional
// is tested before each access because reading an empty one is undefined.
QString referralToneColor(const std::optional<SalesInsightModel> &insight)
{
    if (insight && insight->tone == SalesInsightTone::warning)
        return QStringLiteral("#F7951F");
    if (insight && insight->tone == SalesInsightTone::success)
        return QStringLiteral("#3FB950");
    return QStringLiteral("#F26623");
}

QPushButton *referralButton(const QString &text, bool filled, QWidget *parent)
{
    auto *button = new OrvaneRingButton<QPushButton>(parent);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    // Only the filled form gets its own style sheet; the other is a flat button with the inherited
    // look.
    if (filled)
        button->setStyleSheet(QStringLiteral("background: #F7951F; color: #1A1A26; padding: 6px 14px; border-radius: 6px;"));
    else
        button->setFlat(true);
    return button;
}

} // namespace

SalesReferralPanelWidget::SalesReferralPanelWidget(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("SalesReferralPanel"));
    // A QWidget subclass does not draw a style sheet's background or border without this
    // attribute; the banner below needs it for its border too.
    setAttribute(Qt::WA_StyledBackground);
    // Read once so that border, icon, code colour, date line and buttons agree, even if the expiry
    // moment passes during construction.
    const bool expired = _isExpired();
    // The selector by object name keeps the border and background off the child widgets.
    setStyleSheet(QStringLiteral("#SalesReferralPanel { background: #242736; border: 1px solid %1; border-radius: 10px; }")
                      .arg(expired ? QStringLiteral("#F7951F") : QStringLiteral("rgba(36,39,54,0.35)")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    // Both branches are members of the same type, so the reference binds to the stored insight
    // without a copy. It can still be an empty optional, which is why the uses below test it and
    // carry a default text.
    const std::optional<SalesInsightModel> &shown =
        m_inputs.primaryInsight ? m_inputs.primaryInsight : m_inputs.secondaryInsight;
    auto *head = new QHBoxLayout;
    auto *tile = new QLabel(expired ? QStringLiteral("⊘") : QStringLiteral("⤴"), this);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setObjectName(expired ? QStringLiteral("SalesKeyOffIcon") : QStringLiteral("SalesShareIcon"));
    tile->setStyleSheet(QStringLiteral("border-radius: 8px; color: %1; background: rgba(255,255,255,0.05);")
                            .arg(referralToneColor(shown)));
    head->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    m_headline = new QLabel(shown ? shown->title : QStringLiteral("Share to earn"), this);
    m_headline->setObjectName(QStringLiteral("SalesReferralHeadline"));
    m_headline->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(m_headline);
    auto *message = new QLabel(shown ? shown->message
                                     : QStringLiteral("New users enter this once during profile setup — they join your portfolio."),
                               this);
    message->setWordWrap(true);
    texts->addWidget(message);
    head->addLayout(texts, 1);
    column->addLayout(head);

    // With both insights present the head shows the primary one, so the secondary one needs this
    // banner. If it is alone, it already fills the head and its action moves to the button row at
    // the end.
    if (m_inputs.primaryInsight && m_inputs.secondaryInsight) {
        auto *banner = new QWidget(this);
        banner->setObjectName(QStringLiteral("SalesFollowUpBanner"));
        banner->setAttribute(Qt::WA_StyledBackground);
        banner->setStyleSheet(QStringLiteral("#SalesFollowUpBanner { border: 1px solid #FBB03A; border-radius: 8px; }"));
        auto *row = new QHBoxLayout(banner);
        auto *text = new QLabel(m_inputs.secondaryInsight->message, banner);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        // Without a callback the banner shows its message alone, not a button that does nothing.
        if (m_inputs.onViewReferrals) {
            auto *action = referralButton(m_inputs.secondaryInsight->actionLabel, false, banner);
            action->setObjectName(QStringLiteral("SalesBannerAction"));
            const auto open = m_inputs.onViewReferrals;
            connect(action, &QPushButton::clicked, this, [open] { open(); });
            row->addWidget(action);
        }
        column->addWidget(banner);
    }

    m_code = new QLabel(m_inputs.code.isEmpty() ? QStringLiteral("—") : m_inputs.code, this);
    m_code->setObjectName(QStringLiteral("SalesReferralCode"));
    m_code->setAlignment(Qt::AlignCenter);
    // Lets the user select and copy the code by hand, also in the states that offer no copy
    // button.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Gives screen readers a phrase, since the dash shown for a missing code says nothing when
    // read aloud.
    m_code->setAccessibleName(m_inputs.code.isEmpty() ? QStringLiteral("No referral code")
                                                      : QStringLiteral("Referral code ") + m_inputs.code);
    m_code->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; letter-spacing: 4px; padding: 10px; %1")
                              .arg(expired ? QStringLiteral("color: rgba(255,255,255,0.4);") : QString()));
    column->addWidget(m_code);
    if (m_inputs.expiresAt) {
        // The day is taken in local time: an expiry at 02:00 UTC on the 1st shows as the day
        // before for a user five hours behind UTC. The fixed locale keeps month names in English
        // whatever the system language.
        const QString date = QLocale(QLocale::English, QLocale::UnitedStates)
                                 .toString(m_inputs.expiresAt->toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
        auto *expiry = new QLabel((expired ? QStringLiteral("Expired ") : QStringLiteral("Valid until ")) + date, this);
        expiry->setObjectName(QStringLiteral("SalesReferralExpiry"));
        expiry->setAlignment(Qt::AlignCenter);
        if (expired)
            expiry->setStyleSheet(QStringLiteral("color: #F7951F;"));
        column->addWidget(expiry);
    }

    // The share buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // An expired or missing code is not worth copying, so rotating becomes the main action.
    // Otherwise copying leads and rotating is the second button.
    const bool needsNewCode = expired || m_inputs.code.isEmpty();
    const auto rotate = m_inputs.onRotate;
    if (needsNewCode) {
        // A running rotation wins over both labels, and expiry wins over a missing code: an
        // expired, empty code reads "Issue new code".
        m_main = referralButton(m_inputs.isRotating ? QStringLiteral("…")
                                                    : (expired ? QStringLiteral("Issue new code") : QStringLiteral("Rotate")),
                                true, this);
        // Disabled during a rotation, so a second press cannot start another, and also when the
        // owner gave no callback.
        m_main->setEnabled(!m_inputs.isRotating && rotate);
        connect(m_main, &QPushButton::clicked, this, [rotate] {
            // Calling an empty std::function throws, so the handler tests it as well and does not
            // rely on the button's state.
            if (rotate)
                rotate();
        });
        buttons->addWidget(m_main, 1);
    } else {
        m_main = referralButton(QStringLiteral("Copy code"), true, this);
        const auto copy = m_inputs.onCopy;
        // The explicit bool is needed because std::function does not convert to bool implicitly in
        // a call argument.
        m_main->setEnabled(bool(copy));
        connect(m_main, &QPushButton::clicked, this, [copy] {
            if (copy)
                copy();
        });
        buttons->addWidget(m_main, 1);
        auto *again = referralButton(m_inputs.isRotating ? QStringLiteral("…") : QStringLiteral("Rotate"), false, this);
        again->setObjectName(QStringLiteral("SalesRotateButton"));
        again->setEnabled(!m_inputs.isRotating && rotate);
        connect(again, &QPushButton::clicked, this, [rotate] {
            if (rotate)
                rotate();
        });
        buttons->addWidget(again);
    }
    // Set after the branches so that the main button has the same object name whether it copies or
    // rotates.
    m_main->setObjectName(QStringLiteral("SalesReferralMainButton"));
    // The counterpart of the banner's action: it appears only when the secondary insight stands
    // alone in the head, so the two are never shown together.
    if (!m_inputs.primaryInsight && m_inputs.secondaryInsight && m_inputs.onViewReferrals) {
        auto *view = referralButton(QStringLiteral("View referrals"), false, this);
        view->setObjectName(QStringLiteral("SalesViewReferrals"));
        const auto open = m_inputs.onViewReferrals;
        connect(view, &QPushButton::clicked, this, [open] { open(); });
        buttons->addWidget(view);
    }
    column->addLayout(buttons);
}

bool SalesReferralPanelWidget::_isExpired() const
{
    // A code without an expiry never expires. The exact moment of expiry already counts as
    // expired, since the code has to end strictly after now.
    return m_inputs.expiresAt && !(*m_inputs.expiresAt > Clock::instance().now());
}

} // namespace orvane
