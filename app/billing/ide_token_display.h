#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

// The token chip of the billing views: the tokens icon and, unless compact,
// the balance; exhausted turns both amber on an amber wash. A tap runs the
// given action.
class IdeTokenDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb exhaustedColor = 0xFFF7951F;

    IdeTokenDisplay(QString balanceText, std::optional<QString> subtitle, bool exhausted, bool compact,
                    std::function<void()> onTap, QWidget *parent = nullptr);

    QString balanceText() const { return m_balance; }
    bool isExhausted() const { return m_exhausted; }
    bool isCompact() const { return m_compact; }
    // The colour the icon and the balance are drawn in, and the fill behind them.
    QColor foreground() const;
    QColor background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_balance;
    std::optional<QString> m_subtitle;
    bool m_exhausted;
    bool m_compact;
    std::function<void()> m_onTap;
    bool m_hovered = false;
};

} // namespace orvane
