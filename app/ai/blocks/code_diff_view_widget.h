#pragma once

#include "app/ai/blocks/code_diff_line_list.h"
#include "app/ai/blocks/code_diff_palette.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/intra_line_diff_helper.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace orvane {

// How a diff view is drawn and what it ends with.
struct CodeDiffViewOptions {
    // Ends the view with a row announcing `hiddenCount` further changed
    // lines; shown only when set and the count is above 0.
    bool showMore = false;
    qint64 hiddenCount = 0;
    // Makes that row clickable.
    std::function<void()> onTap;
    // Pixel size of the monospace text.
    double fontSize = 11;
    // Height of one line as a multiple of the font size.
    double lineHeight = 1.45;
    // Exactly as high as its lines, for views inside a column that scrolls
    // as a whole; otherwise the lines scroll inside the view.
    bool fitToLines = false;
};

// A read-only view of one file's diff lines: painted rows of a line number,
// a sign, and the highlighted line on a green or red ground, the changed
// characters of a replaced line marked. Lines are plain text; a hunk
// separator shows as "···". No lines: nothing is drawn, not even a ground.
class CodeDiffViewWidget : public QWidget {
    Q_OBJECT
public:
    CodeDiffViewWidget(const QString &path, const QList<AiDiffLine> &lines, const CodeDiffPalette &palette = {},
                       QWidget *parent = nullptr);
    CodeDiffViewWidget(const QString &path, const QList<AiDiffLine> &lines, const CodeDiffPalette &palette,
                       CodeDiffViewOptions options, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    const QList<AiDiffLine> &lines() const { return m_lines; }
    const CodeDiffViewOptions &options() const { return m_options; }
    // The rows, or null when there are no lines.
    CodeDiffLineList *lineList() const { return m_lineList; }
    // The row announcing further lines, or null when there is none.
    QWidget *showMoreRow() const { return m_showMoreRow; }

    // "··· 3 more changed lines", "··· 1 more changed line".
    static QString showMoreText(qint64 count);
    // Logical pixels for the widest line number of the list.
    static int codeDiffLineNumberGutterWidth(const QList<AiDiffLine> &lines);

private:

    QString m_path;
    QList<AiDiffLine> m_lines;
    CodeDiffViewOptions m_options;
    CodeDiffLineList *m_lineList = nullptr;
    QWidget *m_showMoreRow = nullptr;
};

} // namespace orvane
