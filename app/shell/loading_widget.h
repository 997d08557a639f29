#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace orvane {

// A centred message: the trimmed text, or "Loading…" when it is blank.
class LoadingWidget : public QWidget {
    Q_OBJECT
public:
    LoadingWidget(const QString &message, const QColor &color, QWidget *parent = nullptr);
    QString text() const;

    static QString displayText(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_label;
    QColor m_color;
};

} // namespace orvane
