#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

class OrvaneInkWell;

// The provider button of the sign-in and multi-account screens: an outlined
// box with an icon and a label. A disabled one is drawn faded, has no action,
// no hover and lets the pointer through.
class SignInButtonWidget : public QWidget {
    Q_OBJECT
public:
    SignInButtonWidget(const QString &label, const QString &iconName, std::function<void()> onTap,
                       bool enabled = true, QWidget *parent = nullptr);

    QString label() const;
    bool isTapEnabled() const { return m_enabled; }
    OrvaneInkWell *inkWell() const { return m_ink; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_enabled;
    OrvaneInkWell *m_ink;
    QLabel *m_icon;
    QLabel *m_label;
};

} // namespace orvane
