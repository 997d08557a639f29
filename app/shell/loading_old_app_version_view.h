#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

class AppUpdateProgressBarWidget;
class OrvaneButton;

// "/OldAppVersionView": the installed version is below the required one. It
// starts the update at once and shows its progress; there is no way back.
class LoadingOldAppVersionView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingOldAppVersionView(QWidget *parent = nullptr);

    QString titleText() const;
    QString versionText() const;
    QString detailText() const;
    QString errorText() const;
    bool showsProgress() const;
    OrvaneButton *retryButton() const { return m_retry; }
    bool updateStarted() const { return _updateStarted; }

    static QString titleForPhase(int phase);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void retry();

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_version;
    QLabel *m_detail;
    QLabel *m_error;
    AppUpdateProgressBarWidget *m_progress;
    OrvaneButton *m_retry;
    QWidget *m_gapIcon;
    QWidget *m_gapError;
    bool _updateStarted = false;
};

} // namespace orvane
