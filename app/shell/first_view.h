#pragma once

#include "app/shell/first_view_widgets.h"

namespace orvane {

class ControllerFirstView;
class InitAppHelper;

// The screen at "/FirstView": brand and start-up progress. After its first
// frame it starts the initialisation sequence, which routes away from it.
class FirstView : public FirstViewBackgroundWidget {
    Q_OBJECT
public:
    explicit FirstView(QWidget *parent = nullptr);

    FirstViewProgressPanelWidget *progressPanel() const { return m_panel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void start();
    void retry();

    FirstViewBrandWidget *m_brand;
    FirstViewProgressPanelWidget *m_panel;
    QWidget *m_bottomGap;
    bool m_started = false;
};

} // namespace orvane
