#pragma once

#include "app/ai/panel/ai_interrupted_turn_recovery.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

// One line under a failed or interrupted turn: what went wrong (grey when
// the chat can resolve it, red otherwise) and the buttons that recover it.
class AiInterruptedTurnRecoveryInlineRow : public QWidget {
    Q_OBJECT
public:
    explicit AiInterruptedTurnRecoveryInlineRow(AiInterruptedTurnRecovery recovery, QWidget *parent = nullptr);

    const AiInterruptedTurnRecovery &recovery() const { return m_recovery; }
    // None when the part is not shown.
    QLabel *detailLabel() const { return m_detail; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *changeMachineButton() const { return m_changeMachine; }
    QPushButton *deleteButton() const { return m_delete; }

    // Text and icon of the primary button for its label.
    static QString primaryIconName(const QString &label);
    static QColor detailColor(bool recoverable);

private:
    AiInterruptedTurnRecovery m_recovery;
    QLabel *m_detail = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_changeMachine = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace orvane
