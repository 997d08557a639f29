#pragma once

#include <QString>
#include <QWidget>

namespace orvane {

struct AiMermaidDiagramSettings {
    int maxHeight = 520;
    bool openInEditor = true;
    bool interactiveZoom = false;
    bool fillParent = false;
};

// A Mermaid diagram of a reply. Until the diagram page can draw it, its
// source is shown as read-only monospace code (plain text), no taller than
// the settings' maximum height.
class AiMermaidDiagramWidget : public QWidget {
    Q_OBJECT
public:
    AiMermaidDiagramWidget(const QString &source, const AiMermaidDiagramSettings &settings = {},
                           QWidget *parent = nullptr);

    const QString &source() const { return m_source; }
    const AiMermaidDiagramSettings &settings() const { return m_settings; }

private:
    QString m_source;
    AiMermaidDiagramSettings m_settings;
};

} // namespace orvane
