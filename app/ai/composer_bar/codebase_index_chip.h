#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace orvane {

class ControllerCursorWorkspace;
enum class CodebaseIndexPhase;

// The cloud codebase index at a glance, beside the usage chip: a progress
// ring and the percentage in the status colour. It redraws whenever the
// workspace notifies and keeps no state of its own.
class CodebaseIndexChip : public QWidget {
    Q_OBJECT
public:
    explicit CodebaseIndexChip(ControllerCursorWorkspace &workspace, QWidget *parent = nullptr);

    // Green when indexed, amber while syncing, red on error, grey otherwise.
    static QColor statusColor(CodebaseIndexPhase phase, int percent);
    QString percentText() const;
    QString tooltipText() const;

    // Whether a tap has already said, in this process, that the panel is missing.
    static bool panelStandInReported() { return s_panelStandInReported; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _openPanel();
    void refresh();

    ControllerCursorWorkspace &m_workspace;
    static inline bool s_panelStandInReported = false;
};

} // namespace orvane
