#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orvane {

class ControllerMarketplace;
class OrvaneTextController;

// The marketplace page. The marketplace is switched off: right after its
// first frame the page closes itself and the user is back on the page below.
class MarketplaceView : public QWidget {
    Q_OBJECT
public:
    explicit MarketplaceView(QWidget *parent = nullptr);
    ~MarketplaceView() override;

    QLabel *countLabel() const { return m_count; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    int gridWidth() const;

    ControllerMarketplace &m_controller;
    OrvaneTextController *m_searchText = nullptr;
    QLabel *m_earnings = nullptr;
    QLabel *m_count = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
    bool m_popScheduled = false;
    // None while no card is shown.
    int m_gridColumns = 0;
};

} // namespace orvane
