#pragma once

#include "app/ui/orvane_button.h"

#include <functional>
#include <optional>

namespace orvane {

// The back button of toolbars: a ghost chip with a back arrow and the name
// of where it leads; the tooltip defaults to that name.
class OrvaneToolbarBackButton : public OrvaneButton {
    Q_OBJECT
public:
    OrvaneToolbarBackButton(const QString &label, std::function<void()> onTap,
                            const std::optional<QString> &tooltip = std::nullopt, QWidget *parent = nullptr);

    QString label() const { return text(); }
    void setLabel(const QString &label, const std::optional<QString> &tooltip = std::nullopt);
    QString tooltipText() const { return m_tooltip; }

    // Window-bar placement read now: arrow 16 / 18, label 13 / window size
    // 14 clamped to [12, 14].
    double arrowSize() const;
    double labelSize() const;

    void syncLook();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    std::function<void()> m_onTap;
    QString m_tooltip;
    bool m_inWindowBar = false;
};

} // namespace orvane
