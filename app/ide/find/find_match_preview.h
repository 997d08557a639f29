#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"
#include "app/ide/find/find_in_files_match_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

// The code around the selected hit, read from the project; a click anywhere
// opens the hit.
class FindMatchPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxHeight = 260;
    static constexpr double rowHeight = 23.45;

    // Lines start + 1 to end are shown (1-based), out of lineCount.
    struct LineWindow {
        int start = 0;
        int end = 0;
        friend bool operator==(const LineWindow &, const LineWindow &) = default;
    };
    static int visibleLineCapacity();
    static LineWindow centeredLineWindow(int hitLine, int lineCount);
    static int lineNumberGutterWidth(int firstLine, int lastLine);

    FindMatchPreview(const FindInFilesMatchModel &match, const CodeEditorThemePalette &palette,
                     QWidget *parent = nullptr);

    // Reads again only for another file; a hit in the same file moves the window.
    void setMatch(const FindInFilesMatchModel &match);
    const FindInFilesMatchModel &match() const { return m_match; }
    bool isLoading() const { return m_loading; }
    QLabel *headerLabel() const { return m_header; }
    // What the body shows, top to bottom: "···" rows and line numbers.
    QStringList shownGutter() const;
    int gutterWidth() const { return m_gutterWidth; }

Q_SIGNALS:
    void openRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> load(QString path, int generation);
    void rebuildBody();
    QWidget *buildCodeLineRow(int lineNumber, const QString &text, bool isHit,
                              const QList<QTextLayout::FormatRange> &formats);
    QWidget *buildEllipsisRow();

    FindInFilesMatchModel m_match;
    CodeEditorThemePalette m_palette;
    // The file's lines, absent when it could not be read.
    std::optional<QStringList> m_lines;
    bool m_loading = true;
    int m_loadGeneration = 0;
    int m_gutterWidth = 0;
    QLabel *m_header = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
};

} // namespace orvane
