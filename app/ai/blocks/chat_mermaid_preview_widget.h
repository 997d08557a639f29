#pragma once

#include "app/core/subscription.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace orvane {

class AiMermaidDiagramWidget;

// The editor tab of a chat diagram: the diagram at its natural size with zoom
// controls, under a header naming the tab. Follows the IDE session, so the
// tab shows "Diagram preview unavailable" once its source is gone.
class ChatMermaidPreviewWidget : public QWidget {
    Q_OBJECT
public:
    ChatMermaidPreviewWidget(const QString &path, const QColor &background, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    AiMermaidDiagramWidget *diagram() const { return m_diagram; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QString m_path;
    QColor m_background;
    std::optional<QString> m_shownSource;
    Subscription m_session;
    QWidget *m_header = nullptr;
    QLabel *m_unavailable = nullptr;
    AiMermaidDiagramWidget *m_diagram = nullptr;
};

} // namespace orvane
