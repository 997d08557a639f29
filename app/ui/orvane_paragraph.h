#pragma once

#include "app/ui/theme_values.h"

#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <optional>

namespace orvane {

// Read-only plain text laid out the way the kit's texts are: wrapped at the
// width, every line `size × lineHeight` tall with the extra space shared
// between ascent and descent in their proportion, and, with a line limit,
// the last shown line cut with an ellipsis.
class OrvaneParagraph : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneParagraph(const QString &text, const TextStyleSpec &style, QWidget *parent = nullptr);
    ~OrvaneParagraph() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    const TextStyleSpec &style() const { return m_style; }
    void setStyle(const TextStyleSpec &style);
    std::optional<int> maxLines() const { return m_maxLines; }
    void setMaxLines(std::optional<int> maxLines);

    // Height of one line box.
    double lineBoxHeight() const;
    // What is shown at the current width: the lines and whether the last one
    // was cut.
    int shownLineCount() const;
    bool isElided() const;
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout {
        int width = -1;
        std::unique_ptr<QTextLayout> text;
        int shown = 0;
        QString elidedLast; // the cut last line, when cut
        bool elided = false;
    };
    const Layout &layoutFor(int width) const;
    void invalidate();

    QString m_text;
    TextStyleSpec m_style;
    std::optional<int> m_maxLines;
    mutable Layout m_layout;
};

} // namespace orvane
