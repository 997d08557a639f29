#pragma once

#include "app/ui/orvane_button.h"

#include <functional>

namespace orvane {

// Every caller draws the filled form; the first value stays for the
// outlined one.
enum class PaygBuyTokensButtonVariant { outlined, filled };

// "Buy tokens": the button of the top-up strip and the wallet banner.
class PaygBuyTokensButton : public OrvaneButton {
    Q_OBJECT
public:
    static inline const QString label = QStringLiteral("Buy tokens");
    static inline const QString tooltip = QStringLiteral("Buy a one-time token top-up from $5.");

    PaygBuyTokensButton(std::function<void()> onPressed,
                        PaygBuyTokensButtonVariant variant = PaygBuyTokensButtonVariant::filled,
                        QWidget *parent = nullptr);

    PaygBuyTokensButtonVariant variant() const { return m_variant; }

private:
    PaygBuyTokensButtonVariant m_variant;
};

} // namespace orvane
