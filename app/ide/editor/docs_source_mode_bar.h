#pragma once

#include <QWidget>

#include <functional>

namespace orvane {

// Above a docs file shown as source: its name and the way back to the preview.
class DocsSourceModeBar : public QWidget {
    Q_OBJECT
public:
    DocsSourceModeBar(const QString &path, std::function<void()> preview, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvane
