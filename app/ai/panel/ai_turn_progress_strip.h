#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace orvane {

class OrvaneShimmerText;

// The one-line progress label under a reply: small italic secondary text,
// cut with an ellipsis; with shimmer the band sweeps over it.
class AiTurnProgressStrip : public QWidget {
    Q_OBJECT
public:
    AiTurnProgressStrip(const QString &label, bool shimmer, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    const QString &label() const { return m_label; }
    bool shimmer() const { return m_shimmerText != nullptr; }
    // The text as drawn, cut to the width.
    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _elide();

    QString m_label;
    OrvaneShimmerText *m_shimmerText = nullptr;
    QLabel *m_text = nullptr;
};

} // namespace orvane
