#pragma once

#include "app/core/change_notifier.h"

#include <QString>

#include <optional>

namespace orvane {

// What the design canvas shows.
enum class DesignCanvasPane { live, styleGuide };

// The canvas tools; the tool strip offers `image` and `palette`.
enum class DesignCanvasTool { image, palette, select, text };

// Which canvas pane is shown and which design screen is selected; one per
// process.
class ControllerDesignPreview : public ChangeNotifier {
    Q_OBJECT
public:
    // The selected-screen identity that stands for the style guide itself.
    static inline const QString styleGuideScreenId = QStringLiteral("__style_guide__");

    explicit ControllerDesignPreview(QObject *parent = nullptr) : ChangeNotifier(parent) {}

    DesignCanvasPane pane() const { return m_pane; }
    const std::optional<QString> &selectedScreenId() const { return m_selectedScreenId; }
    bool isDisposed() const { return m_disposed; }

    void setPane(DesignCanvasPane pane);
    // The pane a tool selects, or none for a tool that does nothing.
    static std::optional<DesignCanvasPane> paneForTool(DesignCanvasTool tool);
    void activateTool(DesignCanvasTool tool);
    bool isToolSelected(DesignCanvasTool tool) const;
    void dispose();

private:
    bool m_disposed = false;
    DesignCanvasPane m_pane = DesignCanvasPane::styleGuide;
    std::optional<QString> m_selectedScreenId = styleGuideScreenId;
};

} // namespace orvane
