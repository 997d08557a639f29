#pragma once

#include "app/platform/support_access_mode.h"
#include "app/ui/orvane_dialog_shell.h"

#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace orvane {

// "Open support as": lets support staff choose between their own support
// and the support desk. Choosing a tile closes the dialog's route with that
// mode; Escape, the close button or a tap beside it answers nothing.
class SupportAccessModeDialog : public OrvaneDialogShell {
    Q_OBJECT
public:
    explicit SupportAccessModeDialog(QWidget *parent = nullptr);

    // The mode a route closed with, none for any other value.
    static std::optional<SupportAccessMode> modeOf(const std::optional<QVariant> &answer);

    QPushButton *clientTile() const { return m_clientTile; }
    QPushButton *staffTile() const { return m_staffTile; }

private:
    void choose(SupportAccessMode mode);

    QPushButton *m_clientTile;
    QPushButton *m_staffTile;
};

// Shows the dialog over the window of `context`, as the kit's dialogs are,
// and completes with the chosen mode, or none when it was dismissed.
QCoro::Task<std::optional<SupportAccessMode>> showSupportAccessModeDialog(QWidget *context);

} // namespace orvane
