#pragma once

#include <QPointer>
#include <QWidget>

namespace orvane {

class FindInFilesPanelWidget;

// Wraps the project page: while the find-in-files panel is to be shown, a
// dimmed backdrop with the panel covers the page; a click on the backdrop
// closes it. Each showing builds a new panel, each hiding discards it.
//
// Install: new FindInFilesOverlayLayer(page, parent) and put the layer
// where the page was; the page becomes the layer's child and fills it.
class FindInFilesOverlayLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelTopOffset = 106;

    explicit FindInFilesOverlayLayer(QWidget *page, QWidget *parent = nullptr);
    ~FindInFilesOverlayLayer() override;

    QWidget *page() const { return m_page; }
    // The backdrop while shown, else none.
    QWidget *overlay() const { return m_overlay; }
    FindInFilesPanelWidget *panel() const { return m_panel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void placeOverlay();

    QWidget *m_page;
    QPointer<QWidget> m_overlay;
    QPointer<FindInFilesPanelWidget> m_panel;
};

} // namespace orvane
