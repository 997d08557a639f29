#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QColor>
#include <QList>
#include <QPlainTextEdit>

namespace orvane {

// Colours of the code editor theme that a diff uses.
struct CodeDiffPalette {
    QColor background = QColor(0x1E, 0x1F, 0x2A);
    QColor text = QColor(0xE6, 0xE6, 0xE6);
    QColor addedBackground = QColor(0x3F, 0xB9, 0x50, 0x2E);
    QColor removedBackground = QColor(0xEF, 0x44, 0x44, 0x2E);
    QColor gutter = QColor(0x8B, 0x8F, 0x9C);
};

// A read-only view of one file's diff lines: old and new line numbers, a
// mark, and the line on a green or red ground. Lines are plain text.
class CodeDiffViewWidget : public QPlainTextEdit {
    Q_OBJECT
public:
    CodeDiffViewWidget(const QString &path, const QList<AiDiffLine> &lines, const CodeDiffPalette &palette = {},
                       QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    const QList<AiDiffLine> &lines() const { return m_lines; }

private:
    QString m_path;
    QList<AiDiffLine> m_lines;
};

} // namespace orvane
