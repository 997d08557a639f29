/*
 * Builds the amount step of a token purchase and carries it through to an open payment page. The
 * constructor lays out the cards, and refresh() then derives the field decoration, chips, preview
 * and pay button from two inputs: the text in m_amount and the flags m_starting and m_opening.
 * Typing, leaving the field and picking a chip all change that text and then call refresh(). The
 * pay button runs continueToCheckout(), a coroutine that asks the back end for a checkout, stores
 * it in m_launch and hands it to openCheckoutInBrowser(). Balance and footnote follow their own
 * controllers and do not depend on the amount.
 */
#include "app/billing/buy_tokens_panel_widget.h"

#include "app/account/controller_account.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/model/ai_billing_settings.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/billing/billing_text_label.h"
#include "app/billing/hosted_checkout.h"
#include "app/core/app_container.h"
#include "app/platform/controller_config.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/ui/guarded_buttons.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QString kSignInText = QStringLiteral("Sign in to buy tokens.");
// Shown both for an empty reply and for any exception other than OrvaneCallableException.
// kFailedText is used when that exception carries a blank message.
const QString kNoReplyText = QStringLiteral("Could not start checkout. Check your connection.");
const QString kUnavailableText = QStringLiteral("Checkout is unavailable right now. Try again later.");
const QString kFailedText = QStringLiteral("Could not start checkout. Try again later.");
const QString kOpenedText = QStringLiteral("Checkout opened in your browser. Tokens appear when payment completes.");

QString minimumHint()
{
    return QStringLiteral("Enter at least ") + TokenPurchasePricingHelper::formatUsd(TokenPurchasePricingHelper::minimumUsd);
}

QLabel *panelLabel(const QString &text, QWidget *parent, int size = 13, int weight = 400,
                   QRgb color = OrvaneColors::text)
{
    return billingTextLabel(text, parent, size, weight, color);
}

// The pixmap is rendered at the parent's device pixel ratio, so a 20 px icon stays sharp on a
// scaled screen. The fixed 28 px box keeps the text beside it aligned whatever the icon's shape.
QLabel *iconLabel(const QString &icon, QWidget *parent, QRgb color = OrvaneColors::accent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(OrvaneIcons::pixmap(icon, 20, QColor::fromRgba(color), parent->devicePixelRatioF()));
    label->setFixedSize(28, 28);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A rounded card; the highlighted one carries the accent border.
class PanelCard : public QFrame {
public:
    explicit PanelCard(QWidget *parent, bool highlighted = false) : QFrame(parent)
    {
        setObjectName(QStringLiteral("buyTokensCard"));
        const QString border = highlighted ? QStringLiteral("#F26623") : QStringLiteral("rgba(213,210,208,43)");
        // The id selector limits the border and background to the card. A plain QFrame rule would
        // also match the labels inside it, because QLabel derives from QFrame.
        setStyleSheet(QStringLiteral("#buyTokensCard { background: #242736; border: 1px solid %1; border-radius: 12px; }")
                          .arg(border));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(8);
    }
    // The cast holds because the constructor installs a QVBoxLayout; replacing the card's layout
    // with another kind would break it.
    QVBoxLayout *column() const { return static_cast<QVBoxLayout *>(layout()); }
};

// Only digits, ".", "," and blanks reach the amount.
TextEditingValue acceptAmountCharacters(const TextEditingValue &oldValue, const TextEditingValue &newValue)
{
    // One unacceptable character rejects the whole edit, not just that character: pasting "3x"
    // over "20" leaves "20" in place. Whether the text is a valid amount is decided later, by
    // amountError() and parseUsdInput().
    for (const QChar c : newValue.text) {
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(',') && !c.isSpace())
            return oldValue;
    }
    return newValue;
}

// Editing ends when the field gives up the keyboard, not only on Enter.
class FocusLossWatcher : public QObject {
public:
    FocusLossWatcher(QObject *parent, std::function<void()> onLost) : QObject(parent), m_onLost(std::move(onLost)) {}

protected:
    // Only observes: the base class result lets the event go on to the editor, which still needs
    // it to finish its own focus handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_onLost();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onLost;
};

} // namespace

BuyTokensPanelWidget::BuyTokensPanelWidget(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame around the panel shows through; a filled viewport would
    // cover the dialog's rounded border.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(16, 16, 16, 16);
    auto *content = new QWidget(page);
    // The content takes nearly all the width until it reaches 460, after which the two side
    // stretches share the rest and centre it. In a 1000 px wide page, 968 remain inside the
    // margins and about 254 go to each side.
    content->setMaximumWidth(460);
    pageRow->addStretch(1);
    pageRow->addWidget(content, 100);
    pageRow->addStretch(1);
    scroll->setWidget(page);
    // Must come after setWidget(), because QScrollArea turns automatic background filling on for
    // the widget it is given.
    page->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // 1. Balance.
    auto *balanceCard = new PanelCard(content);
    auto *balanceRow = new QHBoxLayout;
    balanceRow->addWidget(iconLabel(QStringLiteral("toll"), balanceCard));
    auto *balanceText = new QVBoxLayout;
    balanceText->addWidget(panelLabel(QStringLiteral("Available tokens"), balanceCard, 12, 500, OrvaneColors::mutedText));
    m_balance = panelLabel(QString(), balanceCard, 20, 700);
    balanceText->addWidget(m_balance);
    balanceText->addWidget(panelLabel(QStringLiteral("Debited per AI turn"), balanceCard, 12, 400, OrvaneColors::faintText));
    balanceRow->addLayout(balanceText, 1);
    balanceCard->column()->addLayout(balanceRow);
    column->addWidget(balanceCard);

    // 2. Amount.
    auto *amountCard = new PanelCard(content);
    amountCard->column()->addWidget(panelLabel(QStringLiteral("Choose an amount"), amountCard, 15, 700));
    amountCard->column()->addWidget(panelLabel(QStringLiteral("Tokens are credited instantly after secure checkout."),
                                               amountCard, 12, 400, OrvaneColors::mutedText));
    amountCard->column()->addWidget(panelLabel(QStringLiteral("Quick amounts").toUpper(), amountCard, 11, 600,
                                               OrvaneColors::faintText));
    QList<QWidget *> chipWidgets;
    // Chips are appended in the order of quickAmounts, and refresh() pairs the two lists by index.
    // Skipping or reordering a chip here would highlight the wrong one.
    for (const double usd : TokenPurchasePricingHelper::quickAmounts) {
        OrvaneOptionChip::Options options;
        options.label = TokenPurchasePricingHelper::formatUsd(usd);
        auto *chip = new OrvaneOptionChip(options, [this, usd] { selectPreset(usd); }, amountCard);
        m_chips << chip;
        chipWidgets << chip;
    }
    amountCard->column()->addWidget(new OrvaneOptionChipRow(chipWidgets, 8, false, true, amountCard));
    amountCard->column()->addWidget(panelLabel(QStringLiteral("Custom amount").toUpper(), amountCard, 11, 600,
                                               OrvaneColors::faintText));
    // The controller starts with the initial amount, so the first refresh() already has a text to
    // quote.
    m_amount = new OrvaneTextController(initialAmountText, this);
    m_field = new OrvaneTextField(m_amount, amountCard);
    m_field->setMaxLines(1).setInputFormatters({acceptAmountCharacters});
    m_field->editor()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_field, &OrvaneTextField::changed, this, &BuyTokensPanelWidget::onAmountChanged);
    connect(m_field, &OrvaneTextField::editingComplete, this, &BuyTokensPanelWidget::onEditingFinished);
    // The watcher is owned by the field, so it cannot outlive the editor's owner and call back
    // into a panel that has gone.
    m_field->editor()->installEventFilter(new FocusLossWatcher(m_field, [this] { onEditingFinished(); }));
    amountCard->column()->addWidget(m_field);
    column->addWidget(amountCard);

    // 3. Order preview.
    auto *previewCard = new PanelCard(content, true);
    m_previewTitle = panelLabel(QString(), previewCard, 12, 600, OrvaneColors::mutedText);
    m_preview = panelLabel(QString(), previewCard, 22, 700);
    m_previewRate = panelLabel(QString(), previewCard, 12, 400, OrvaneColors::faintText);
    previewCard->column()->addWidget(m_previewTitle);
    previewCard->column()->addWidget(m_preview);
    previewCard->column()->addWidget(m_previewRate);
    column->addWidget(previewCard);

    // 4. Notice.
    auto *noticeCard = new PanelCard(content);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addWidget(iconLabel(QStringLiteral("shield"), noticeCard, OrvaneColors::mutedText));
    noticeRow->addWidget(panelLabel(QStringLiteral("Checkout opens in a secure browser window. Your balance updates "
                                                   "automatically when payment completes."),
                                    noticeCard, 12, 400, OrvaneColors::mutedText),
                         1);
    noticeCard->column()->addLayout(noticeRow);
    column->addWidget(noticeCard);

    // 5. Pay.
    m_pay = new GuardedElevatedButton(
        [this]() -> QCoro::Task<void> { return continueToCheckout(); }, QString(), std::nullopt, content);
    // refresh() casts and dereferences this effect without a check, so it has to be installed
    // before the first refresh() and stay on the button.
    m_pay->setGraphicsEffect(new QGraphicsOpacityEffect(m_pay));
    column->addWidget(m_pay);

    // 6. Footnote.
    m_footnote = panelLabel(QString(), content, 11, 400, OrvaneColors::faintText);
    m_footnote->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_footnote);
    column->addStretch(1);

    // Passing this as the receiver ends both connections when the panel is destroyed, while the
    // controllers live on in the container.
    connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, this,
            &BuyTokensPanelWidget::refreshBalance);
    connect(&appContainer().read<ControllerConfig>(), &ChangeNotifier::changed, this,
            &BuyTokensPanelWidget::refreshFootnote);
    // The connections report only later changes, so the first values are filled in here, once
    // every label and button exists.
    refreshBalance();
    refreshFootnote();
    refresh();
}

BuyTokensPanelWidget::~BuyTokensPanelWidget() = default;

// Computed afresh from the field on each call and never cached, so the preview, the button label
// and the checkout cannot disagree about the same text. Text that does not parse gives no quote.
std::optional<TokenPurchaseQuote> BuyTokensPanelWidget::quote() const
{
    const auto usd = TokenPurchasePricingHelper::parseUsdInput(m_amount->text());
    if (!usd)
        return std::nullopt;
    return TokenPurchasePricingHelper::quoteUsd(*usd);
}

QString BuyTokensPanelWidget::payTooltip() const
{
    // The specific error comes first; the general minimum hint covers text that has no error yet
    // but still yields no quote, and the payment note is left for an amount that can be paid.
    if (const auto error = TokenPurchasePricingHelper::amountError(m_amount->text()))
        return *error;
    if (!quote())
        return minimumHint();
    return QStringLiteral("Opens secure payment in your browser");
}

// Replaces the whole value and puts the caret behind the last character: for "1,000" that is
// position 5. Callers run refresh() themselves afterwards.
void BuyTokensPanelWidget::setFieldText(const QString &text)
{
    m_amount->setValue(TextEditingValue{text, TextSelection::collapsed(int(text.size())), {}});
}

void BuyTokensPanelWidget::onAmountChanged(const QString &text)
{
    // A value comes back only when the text should be rewritten. Otherwise the field is left
    // alone, so the caret stays where the user is typing.
    if (const auto display = TokenPurchasePricingHelper::fieldTextWhileTyping(text))
        setFieldText(*display);
    refresh();
}

// Reached from Enter and from loss of focus, so one edit can trigger it twice. It only normalises
// the text and redraws, and must stay free of effects that may not be repeated.
void BuyTokensPanelWidget::onEditingFinished()
{
    if (const auto display = TokenPurchasePricingHelper::fieldTextWhenEditingEnds(m_amount->text()))
        setFieldText(*display);
    refresh();
}

void BuyTokensPanelWidget::selectPreset(double usd)
{
    // The chip is not marked here: refresh() parses the text back and selects the chip whose
    // amount equals it, so typing the same amount lights it too.
    setFieldText(TokenPurchasePricingHelper::formatUsdInputDisplay(usd));
    refresh();
}

void BuyTokensPanelWidget::refreshBalance()
{
    const auto &user = appContainer().read<ControllerAccount>().user();
    // With nobody signed in the balance reads as zero.
    m_balance->setText(ConversationContextHelper::_formatGroupedNumber(user ? user->tokenBalance : 0));
}

void BuyTokensPanelWidget::refreshFootnote()
{
    const AiBillingSettings settings =
        AiBillingSettings::fromRemoteConfig(appContainer().read<ControllerConfig>().remoteConfig());
    m_footnote->setText(QStringLiteral("Each AI turn costs context tokens × model rate (") +
                        AiModelCatalog::formatCostMultiplierRange(settings.assumedOutputRatioPercent) +
                        QStringLiteral(")."));
}

// Call this after any change to m_amount, m_starting or m_opening. It rebuilds everything from the
// current state and keeps nothing from the previous call, so extra calls do no harm.
void BuyTokensPanelWidget::refresh()
{
    const QString text = m_amount->text();
    const auto error = TokenPurchasePricingHelper::amountError(text);
    const auto usd = TokenPurchasePricingHelper::parseUsdInput(text);
    const auto current = quote();

    DialogFieldOptions texts;
    texts.hintText = QStringLiteral("Enter amount in USD");
    texts.prefixText = QStringLiteral("$ ");
    texts.errorText = error;
    m_field->setDecoration(ThemeHelper::orvaneDialogFieldDecoration(texts));

    // Uses the parsed amount rather than the quote, and compares exactly: an amount between two
    // presets, or text that does not parse, leaves every chip unselected.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(usd && *usd == TokenPurchasePricingHelper::quickAmounts[i]);

    if (current) {
        m_previewTitle->setText(QStringLiteral("You receive"));
        m_preview->setText(ConversationContextHelper::_formatGroupedNumber(current->tokens) + QStringLiteral(" tokens"));
        m_previewRate->setText(ConversationContextHelper::_formatGroupedNumber(TokenPurchasePricingHelper::tokensPerDollar) +
                               QStringLiteral(" tokens per $1 · one-time top-up"));
        m_preview->show();
        m_previewRate->show();
    } else {
        m_previewTitle->setText(QStringLiteral("Order preview"));
        // Without a quote this small line carries the error in red or the minimum hint in the
        // muted colour, while the large token line is hidden.
        QPalette palette = m_previewRate->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(error ? OrvaneColors::red : OrvaneColors::mutedText));
        m_previewRate->setPalette(palette);
        m_previewRate->setText(error ? *error : minimumHint() + QStringLiteral(" to preview your token total."));
        m_preview->hide();
        m_previewRate->show();
    }
    if (current) {
        // The same label may still be red or muted from an earlier call without a quote, so its
        // normal colour is put back here.
        QPalette palette = m_previewRate->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::faintText));
        m_previewRate->setPalette(palette);
    }

    // Both flags count because they overlap: when openCheckoutInBrowser() clears m_opening and
    // refreshes, m_starting is still set, so the button keeps its busy text until
    // continueToCheckout() ends.
    const bool busy = m_starting || m_opening;
    m_pay->setText(busy ? QStringLiteral("Opening checkout…")
                        : (current ? QStringLiteral("Pay ") + TokenPurchasePricingHelper::formatUsd(current->usd)
                                   : QStringLiteral("Continue")));
    const bool enabled = current && !busy;
    m_pay->setEnabled(enabled);
    m_pay->setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    static_cast<QGraphicsOpacityEffect *>(m_pay->graphicsEffect())->setOpacity(enabled ? 1.0 : 0.55);
    setOrvanePlainToolTip(m_pay, payTooltip());
}

// A message for a panel that is hidden, or that has no messenger above it, is dropped without
// notice.
void BuyTokensPanelWidget::showSnack(const QString &text)
{
    if (!isVisible())
        return;
    if (auto *messenger = OrvaneScaffoldMessenger::of(this)) {
        SnackBarRequest request;
        request.content = text;
        messenger->showSnackBar(request);
    }
}

// The quote is taken once, before any waiting, so later typing does not change the amount sent.
// The early exits come before m_starting is set and therefore have nothing to reset.
QCoro::Task<void> BuyTokensPanelWidget::continueToCheckout()
{
    const auto current = quote();
    if (!current)
        co_return;
    const auto &user = appContainer().read<ControllerAccount>().user();
    if (!user || !user->userProvider) {
        showSnack(kSignInText);
        co_return;
    }
    // The embedded back end takes no payments: say so before anything is
    // created or opened.
    if (!Services::isAnswered(QStringLiteral("createTokenCheckout"))) {
        showSnack(Services::paymentsNotConfiguredText);
        co_return;
    }
    // The panel can be closed while the request is running and the coroutine still resumes. After
    // the wait, on the normal path and in both handlers, self must be tested before any member is
    // touched.
    QPointer<BuyTokensPanelWidget> self(this);
    m_starting = true;
    refresh();
    // Failures are collected and shown after the try block, so that every outcome with a living
    // panel passes through the reset of m_starting below.
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<QVariantMap>> creating = Services::instance().createTokenCheckout(current->usd);
        const std::optional<QVariantMap> reply = co_await std::move(creating);
        if (!self)
            co_return;
        if (!reply) {
            failure = kNoReplyText;
        } else if (const auto launch = TokenCheckoutLaunch::fromMap(*reply); !launch) {
            failure = kUnavailableText;
        } else {
            // Must be stored before the next call, which returns false when there is no launch. A
            // false result adds no message here, since a refused page has already been reported on
            // this screen.
            m_launch = launch;
            if (openCheckoutInBrowser())
                showSnack(kOpenedText);
        }
    } catch (const OrvaneCallableException &error) {
        if (!self)
            co_return;
        // The back end's own message is preferred; one made only of blanks counts as missing and
        // falls back to the general text.
        const QString message = error.message().trimmed();
        failure = message.isEmpty() ? kFailedText : message;
    } catch (...) {
        if (!self)
            co_return;
        failure = kNoReplyText;
    }
    if (failure)
        showSnack(*failure);
    // Cleared on success as well as failure, so the user can pay again. Leaving it set would keep
    // the button disabled for as long as the panel lives.
    m_starting = false;
    refresh();
}

// Returns false without a launch or while another opening is in progress. m_launch is kept
// afterwards, so lastLaunch() still reports the latest checkout.
bool BuyTokensPanelWidget::openCheckoutInBrowser()
{
    if (!m_launch || m_opening)
        return false;
    m_opening = true;
    refresh();
    // Refuses anything but an https page and says so on this screen.
    const bool opened = HostedCheckout::openCheckoutPage(QPointer<QWidget>(this), m_launch->checkoutUrl);
    m_opening = false;
    refresh();
    return opened;
}

} // namespace orvane
