#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace orvane {

class CodebaseIndexPanel;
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

    // The panel's offsets from the window's top right corner.
    static constexpr int panelTopOffset = 88;
    static constexpr int panelRightOffset = 16;

    // The open panel, none while closed.
    CodebaseIndexPanel *panel() const;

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
    QPointer<CodebaseIndexPanel> m_panel;
};

} // namespace orvane
