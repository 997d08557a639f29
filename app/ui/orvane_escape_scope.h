#pragma once

#include <QWidget>

#include <functional>

namespace orvane {

// Runs an action on Escape (no Control, Shift, Alt or Meta held) for key
// presses that reach it from its child; held-down repeats run it again. An
// Escape it handles goes no further up. With autofocus it takes the keyboard
// focus when first shown, so Escape works before the user clicks inside.
class OrvaneEscapeScope : public QWidget {
    Q_OBJECT
public:
    OrvaneEscapeScope(QWidget *child, std::function<void()> onEscape, bool enabled = true, bool autofocus = false,
                      QWidget *parent = nullptr);

    void setEnabledScope(bool enabled) { m_enabled = enabled; }
    bool isScopeEnabled() const { return m_enabled; }
    QWidget *child() const { return m_child; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_child;
    std::function<void()> m_onEscape;
    bool m_enabled;
    bool m_autofocus;
};

} // namespace orvane
