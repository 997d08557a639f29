#pragma once

#include <QColor>
#include <QString>

class QTextDocument;
class QWidget;

namespace orvane {

// The look of changelog notes.
struct ChangelogMarkdownStyle {
    double bodySize = 14;
    double lineHeight = 1.55;
    // Level-3 headings; the other levels keep the renderer's look.
    double headingSize = 12;
    double headingSpaceAbove = 4;
    double headingSpaceBelow = 6;
    double blockSpacing = 12;
    double listIndent = 20;
    QColor textColor;
    QColor headingColor;
};

class ChangelogMarkdownStyleHelper {
public:
    static ChangelogMarkdownStyle styleSheet(const QWidget *context = nullptr);
    // Fills `document` with the markdown: GitHub dialect, raw HTML shown as
    // the text it is (notes are typed by people, never trusted as markup).
    static void render(QTextDocument &document, const QString &markdown, const ChangelogMarkdownStyle &style);
};

} // namespace orvane
