#pragma once

#include <QWidget>

namespace orvane {

class OrvaneToolbarLoneChip;

// The dashboard header's way to the billing page: the wallet icon and
// "Billings" in a toolbar chip. It follows only whether a user is signed in
// and takes no space while nobody is.
class AccountBillingChipWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString label = QStringLiteral("Billings");
    static inline const QString tooltip = QStringLiteral("Open wallet \u2014 subscriptions, purchases & history");

    explicit AccountBillingChipWidget(QWidget *parent = nullptr);

    // Null while signed out.
    OrvaneToolbarLoneChip *chip() const { return m_chip; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void rebuild();

    bool m_signedIn = false;
    OrvaneToolbarLoneChip *m_chip = nullptr;
};

} // namespace orvane
