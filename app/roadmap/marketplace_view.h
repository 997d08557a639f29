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

private:
    void rebuild();

    ControllerMarketplace &m_controller;
    OrvaneTextController *m_searchText = nullptr;
    QLabel *m_earnings = nullptr;
    QLabel *m_count = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
    bool m_popScheduled = false;
};

} // namespace orvane
