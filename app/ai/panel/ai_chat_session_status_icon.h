#pragma once

#include <QWidget>

namespace orvane {

// The small done mark of a chat, shared by the tabs and the history rows:
// a check circle while the chat shows done, nothing otherwise.
class AiChatSessionStatusIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb successColor = 0xFF3FB950;

    explicit AiChatSessionStatusIcon(bool showDone, QWidget *parent = nullptr);

    bool showDone() const { return m_showDone; }
    void setShowDone(bool showDone);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_showDone;
};

} // namespace orvane
