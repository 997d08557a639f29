#pragma once

#include <QWidget>

namespace orvane {

// The keyboard-shortcuts section: the keymap's bindings in its order, each
// with its label, description and shortcut badge.
class IdeSettingsShortcutsCard : public QWidget {
    Q_OBJECT
public:
    explicit IdeSettingsShortcutsCard(QWidget *parent = nullptr);

    // The part after " — " of a keymap display label.
    static QString shortcutText(const QString &displayLabel);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvane
