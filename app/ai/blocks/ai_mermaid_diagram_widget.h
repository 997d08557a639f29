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

// A Mermaid diagram of a reply. Drawn as its source until the diagram page
// can render it.
class AiMermaidDiagramWidget : public QWidget {
    Q_OBJECT
public:
    AiMermaidDiagramWidget(const QString &source, const AiMermaidDiagramSettings &settings = {},
                           QWidget *parent = nullptr);

    const QString &source() const { return m_source; }

private:
    QString m_source;
};

} // namespace orvane
