#pragma once

#include <QWidget>

namespace orvane {

// The small done mark of a chat, shared by the tabs and the history rows:
// a check circle while the chat shows done, nothing otherwise. A chat whose
// latest prompt failed shows the failure mark in its place.
class AiChatSessionStatusIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb successColor = 0xFF3FB950;

    explicit AiChatSessionStatusIcon(bool showDone, QWidget *parent = nullptr);

    bool showDone() const { return m_showDone; }
    void setShowDone(bool showDone);
    bool failed() const { return m_failed; }
    void setFailed(bool failed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_showDone;
    bool m_failed = false;
};

} // namespace orvane
