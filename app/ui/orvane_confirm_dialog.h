#pragma once

#include "app/ui/orvane_dialog_shell.h"

#include <functional>

namespace orvane {

enum class OrvaneDialogTone { neutral, warning, destructive };

struct OrvaneDialogToneLook {
    QString icon;
    QColor iconColor;
    QColor confirmColor;
};
OrvaneDialogToneLook orvaneDialogToneLook(OrvaneDialogTone tone);

struct OrvaneConfirmDialogOptions {
    QString title;
    QString message;
    QString confirmLabel;
    QString cancelLabel = QStringLiteral("Cancel");
    OrvaneDialogTone tone = OrvaneDialogTone::neutral;
    std::function<void()> onConfirm; // none: confirm closes the dialog with true
    bool cancelShown = true;
    // A header icon and width of the dialog's own, in place of the tone's.
    std::optional<QString> icon;
    std::optional<QColor> iconColor;
    double maxWidth = 400;
};

class OrvaneButton;
class OrvaneParagraph;

// A yes/no question on the dialog frame. The warning tone shows the message
// in an amber callout; Cancel closes with false, confirm with true (or runs
// onConfirm), and the close button closes with false. The confirm button
// holds the keyboard when it comes up (Cancel in the destructive tone), so
// Return answers with it and Escape closes with false.
class OrvaneConfirmDialog : public OrvaneDialogShell {
    Q_OBJECT
public:
    explicit OrvaneConfirmDialog(const OrvaneConfirmDialogOptions &options, QWidget *parent = nullptr);

    OrvaneButton *confirmButton() const { return m_confirm; }
    OrvaneButton *cancelButton() const { return m_cancel; }
    QWidget *callout() const { return m_callout; }
    OrvaneParagraph *message() const { return m_message; }

protected:
    void applyContentSizes() override;

private:
    struct Parts {
        OrvaneButton *confirm = nullptr;
        OrvaneButton *cancel = nullptr;
        QWidget *callout = nullptr;
        OrvaneParagraph *message = nullptr;
    };
    // The base is built first; the parts it made are kept afterwards.
    OrvaneConfirmDialog(const OrvaneConfirmDialogOptions &options, QWidget *parent, Parts parts);
    static OrvaneDialogShellOptions shellOptions(const OrvaneConfirmDialogOptions &options, Parts &parts);

    OrvaneButton *m_confirm;
    OrvaneButton *m_cancel;
    QWidget *m_callout;
    OrvaneParagraph *m_message;
};

} // namespace orvane
