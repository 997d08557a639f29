#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class OrvaneToolbarLoneChip;

// The IDE toolbar's token balance: a toolbar chip with the tokens icon and,
// unless compact, the balance. An empty wallet turns icon, balance and the
// chip's border orange; the balance stays in the tooltip when compact. A tap
// runs the given action (the billing page).
class IdeTokenDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb emptyColor = 0xFFF7951F;
    static constexpr QRgb balanceColor = 0xFFF2F2F2;

    IdeTokenDisplay(QString balanceLabel, bool isEmpty, bool compact, std::function<void()> onTap,
                    QWidget *parent = nullptr);

    QString balanceText() const { return m_balance; }
    bool isExhausted() const { return m_empty; }
    bool isCompact() const { return m_compact; }
    OrvaneToolbarLoneChip *chip() const { return m_chip; }
    // Colours of the icon and of the balance; the chip's border when empty.
    QColor iconColor() const;
    QColor labelColor() const;
    std::optional<QColor> borderColor() const;
    // Horizontal padding of the chip.
    double horizontalPadding() const { return m_compact ? 10 : 12; }

private:
    QString m_balance;
    bool m_empty;
    bool m_compact;
    OrvaneToolbarLoneChip *m_chip = nullptr;
};

} // namespace orvane
