/*
 * Shows a page glyph, a fixed title and the missing file's path as centred labels, one below the
 * other.
 */
#include "app/ide/editor/missing_file_editor_placeholder.h"

#include "app/ide/editor/editor_placeholder_labels.h"
#include "app/ui/orvane_colors.h"

#include <QVBoxLayout>

namespace orvane {

MissingFileEditorPlaceholder::MissingFileEditorPlaceholder(const QString &path, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    // This stretch and the equal one at the end keep the labels in the middle of the height. The
    // path is shown exactly as given, without trimming or shortening.
    column->addStretch(1);
    column->addWidget(EditorPlaceholderLabels::make(QStringLiteral("🗋"), 48, OrvaneColors::mutedText, false, this));
    column->addSpacing(12);
    m_title = EditorPlaceholderLabels::make(QStringLiteral("File doesn't exist"), 14, OrvaneColors::text, true, this);
    column->addWidget(m_title);
    column->addSpacing(6);
    m_path = EditorPlaceholderLabels::make(path, 12, OrvaneColors::mutedText, false, this);
    column->addWidget(m_path);
    column->addStretch(1);
}

} // namespace orvane
