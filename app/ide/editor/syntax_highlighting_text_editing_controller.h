#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace orvane {

// Colours a plain text document with DartSyntaxHighlighter for its path
// and palette. The whole text is highlighted again after each edit: the
// fallback editor is the rare road, and a grammar needs the text around a
// line to colour it right.
class SyntaxHighlightingTextEditingController : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SyntaxHighlightingTextEditingController(QTextDocument *document, const QString &path,
                                            const CodeEditorThemePalette &palette);

    const QString &path() const { return m_path; }
    // A different path colours the text again.
    void setPath(const QString &path);
    void setPalette(const CodeEditorThemePalette &palette);
    // The colour runs of the whole text, as last highlighted.
    struct Run {
        int start = 0;
        int length = 0;
        QColor color;
    };
    const QList<Run> &runs() const { return m_runs; }

protected:
    void highlightBlock(const QString &text) override;

private:
    void refreshRuns();

    QString m_path;
    CodeEditorThemePalette m_palette;
    QList<Run> m_runs;
    int m_runsRevision = -1;
    bool m_runsStale = true;
};

} // namespace orvane
