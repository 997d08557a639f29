#pragma once

#include "app/shell/controller_app_update.h"

#include <QWidget>

#include <optional>

namespace orvane {

class AppUpdateProgressTrack;

// The update's progress on the outdated-version screen: a caption row (what
// happens now on the left, the percentage on the right) over an 8-unit bar
// with rounded ends, indeterminate until the first progress arrives. Shows
// nothing in idle and failed.
class AppUpdateProgressBarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 8;
    static constexpr int captionGap = 8;

    explicit AppUpdateProgressBarWidget(QWidget *parent = nullptr);
    ~AppUpdateProgressBarWidget() override;

    void setState(double progress, AppUpdatePhase phase);

    double progress() const { return m_progress; }
    AppUpdatePhase phase() const { return m_phase; }
    bool showsProgress() const;
    // Empty while nothing is shown.
    QString captionText() const;
    std::optional<QString> percentText() const;
    bool isIndeterminate() const;
    // The bar as screen readers find it.
    QWidget *bar() const;
    QString barAccessibleName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont captionFont() const;
    int captionHeight() const;
    void layoutBar();

    double m_progress = 0;
    AppUpdatePhase m_phase = AppUpdatePhase::idle;
    AppUpdateProgressTrack *m_bar;
};

} // namespace orvane
