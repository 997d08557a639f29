#pragma once

#include "app/ui/theme_values.h"

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace orvane {

// The look of rendered markdown. Sizes are logical pixels; line heights are
// multiples of the size.
struct AiMarkdownStyleSheet {
    TextStyleSpec body;
    TextStyleSpec h1;
    TextStyleSpec h2;
    // Also the levels below it, unless h4 is given.
    TextStyleSpec h3;
    // Levels 4 to 6.
    std::optional<TextStyleSpec> h4;
    // Space around level-3 headings; none: the block spacing above, none below.
    std::optional<double> h3SpaceAbove;
    std::optional<double> h3SpaceBelow;
    // List markers; none: the paragraph's colour.
    std::optional<QColor> bulletColor;
    int strongWeight = 600;
    QString codeFamily = QStringLiteral("monospace");
    double codeScale = 0.92;
    QColor inlineCodeBackground;
    QColor codeBlockBackground;
    QColor codeBlockText;
    double codeBlockRadius = 8;
    double codeBlockPadding = 10;
    double codeLineHeight = 1.45;
    QColor quoteText;
    QColor quoteRule;
    double quoteIndent = 14;
    QColor tableRule;
    double tableCellPadding = 6;
    QColor linkColor;
    QColor ruleColor;
    double paragraphSpacing = 10;
    double listIndent = 20;

    // The chat's look, at the text sizes of `context`'s window.
    static AiMarkdownStyleSheet forChat(const QWidget *context);
};

} // namespace orvane
