#pragma once

#include <QWidget>

namespace orvane {

class IdeTokenDisplay;

// The signed-in user's token balance in the top bar; nothing while nobody
// is signed in. A tap opens the billing view.
class IdeTokenBalanceChipWidget : public QWidget {
    Q_OBJECT
public:
    explicit IdeTokenBalanceChipWidget(bool compact, QWidget *parent = nullptr);

    // Null while signed out.
    IdeTokenDisplay *display() const { return m_display; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void rebuild();

    bool m_compact;
    IdeTokenDisplay *m_display = nullptr;
};

} // namespace orvane
