#pragma once

#include "app/platform/support_access_mode.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace orvane {

// "Open support as": lets support staff choose between their own support
// and the support desk. Choosing a tile closes the dialog with that mode;
// Escape or closing the window answers nothing.
class SupportAccessModeDialog : public QDialog {
    Q_OBJECT
public:
    explicit SupportAccessModeDialog(QWidget *parent = nullptr);

    std::optional<SupportAccessMode> chosenMode() const { return m_chosen; }

    QPushButton *clientTile() const { return m_clientTile; }
    QPushButton *staffTile() const { return m_staffTile; }

private:
    void choose(SupportAccessMode mode);

    QPushButton *m_clientTile;
    QPushButton *m_staffTile;
    std::optional<SupportAccessMode> m_chosen;
};

// Shows the dialog as a route of the navigator that holds `context` and
// completes with the chosen mode, or none when it was dismissed or when
// `context` is not mounted.
QCoro::Task<std::optional<SupportAccessMode>> showSupportAccessModeDialog(QWidget *context);

} // namespace orvane
