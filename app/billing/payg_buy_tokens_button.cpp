/*
 * Builds a button whose style and icon follow the variant and whose click runs the given action.
 */
#include "app/billing/payg_buy_tokens_button.h"

#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/theme_helper.h"

namespace orvane {

namespace {

ButtonStyle paygButtonStyle(PaygBuyTokensButtonVariant variant)
{
    if (variant == PaygBuyTokensButtonVariant::outlined)
        return ThemeHelper::orvaneOutlinedButtonStyle();
    ButtonStyle style = ThemeHelper::orvaneFilledButtonStyle();
    // Starting from the style's own text settings, if it has any, changes the weight alone and
    // keeps the rest.
    TextStyleSpec text = style.textStyle.value_or(TextStyleSpec{});
    text.weight = 700;
    style.textStyle = text;
    return style;
}

} // namespace

PaygBuyTokensButton::PaygBuyTokensButton(std::function<void()> onPressed, PaygBuyTokensButtonVariant variant,
                                         QWidget *parent)
    : OrvaneButton(label, paygButtonStyle(variant), parent),
      m_variant(variant)
{
    if (variant != PaygBuyTokensButtonVariant::outlined)
        setIconName(QStringLiteral("add"));
    setCursor(Qt::PointingHandCursor);
    setOrvanePlainToolTip(this, tooltip);
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        // The action is owned by the connection and may be empty; calling an empty std::function
        // would throw, so such a click does nothing.
        if (onPressed)
            onPressed();
    });
}

} // namespace orvane
