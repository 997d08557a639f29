#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace orvane {

// Colours a plain text document with DartSyntaxHighlighter for its path
// and palette, one line at a time.
class SyntaxHighlightingTextEditingController : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SyntaxHighlightingTextEditingController(QTextDocument *document, const QString &path,
                                            const CodeEditorThemePalette &palette);

    const QString &path() const { return m_path; }
    // A different path colours the text again.
    void setPath(const QString &path);
    void setPalette(const CodeEditorThemePalette &palette);

protected:
    void highlightBlock(const QString &text) override;

private:
    QString m_path;
    CodeEditorThemePalette m_palette;
};

} // namespace orvane
