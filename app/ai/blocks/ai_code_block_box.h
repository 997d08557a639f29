#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <optional>

class QScrollArea;

namespace orvane {

class OrvaneRichTextView;

// Read-only code in a rounded box: monospace lines as written (plain text,
// never wrapped) that scroll sideways when wider than the box and, above an
// optional maximum height, downwards too.
class AiCodeBlockBox : public QFrame {
    Q_OBJECT
public:
    struct Look {
        double fontSize = 12;
        QColor textColor;
        double lineHeight = 1.45;
        QColor background;
        double radius = 8;
        int padding = 10;
        std::optional<int> maxHeight;
    };

    AiCodeBlockBox(const QString &code, const Look &look, QWidget *parent = nullptr);

    QString code() const;
    OrvaneRichTextView *textView() const { return m_text; }
    QScrollArea *scrollArea() const { return m_scroll; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Look m_look;
    QScrollArea *m_scroll;
    OrvaneRichTextView *m_text;
};

} // namespace orvane
