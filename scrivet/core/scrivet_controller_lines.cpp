/*
 * Toggles line comments, duplicates text and moves lines, each as an edit to the document followed
 * by a new selection. The commands return at once when readOnly is set and call _flushBuffer
 * before they take text from the document. Toggling and moving work on the block of whole lines
 * that _indentBlock gives, without its closing break, and write the result back in one
 * _replaceRangeExactly call. Duplicating only inserts.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/scalar_text.h"

namespace orvane {

namespace {

qsizetype linesLeadingSpace(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return i;
}

bool linesIsBlank(const QString &line) { return linesLeadingSpace(line) == line.size(); }

// Rewrites the block's lines; blank lines never change in either direction.
QString linesToggledBlock(const QString &block, const QString &prefix)
{
    QStringList lines = block.split(QLatin1Char('\n'));
    bool anyText = false;
    bool allCommented = true;
    // The first pass picks one direction for the whole block: the prefix comes off only if every
    // non-blank line has it after its indent. So "// a" and "b" become "// // a" and "// b", and
    // the next toggle takes one layer off again.
    for (const QString &line : std::as_const(lines)) {
        if (linesIsBlank(line))
            continue;
        anyText = true;
        if (!QStringView(line).sliced(linesLeadingSpace(line)).startsWith(prefix))
            allCommented = false;
    }
    const bool uncomment = anyText && allCommented;
    for (QString &line : lines) {
        if (linesIsBlank(line))
            continue;
        const qsizetype indent = linesLeadingSpace(line);
        if (uncomment) {
            // One space after the prefix goes with it, undoing what the other branch adds: "// x"
            // has cut 3 and "//x" has cut 2, and both become "x". The size check covers a line
            // that ends right after the prefix.
            qsizetype cut = prefix.size();
            if (indent + cut < line.size() && line[indent + cut] == QLatin1Char(' '))
                ++cut;
            line.remove(indent, cut);
        } else {
            line.insert(indent, prefix + QLatin1Char(' '));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString ScrivetController::lineCommentPrefix() const
{
    static const QStringList hashExtensions = {
        QStringLiteral("py"),   QStringLiteral("yaml"), QStringLiteral("yml"),       QStringLiteral("sh"),
        QStringLiteral("bash"), QStringLiteral("zsh"),  QStringLiteral("rb"),        QStringLiteral("toml"),
        QStringLiteral("gitignore"), QStringLiteral("dockerignore"),
    };
    QString path = _openedFile;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The text after the last dot decides, so ".gitignore" yields "gitignore" and gets "#". A path
    // without a dot falls through to "//".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : path.mid(dot + 1).toLower();
    if (hashExtensions.contains(extension))
        return QStringLiteral("#");
    if (extension == QStringLiteral("sql"))
        return QStringLiteral("--");
    return QStringLiteral("//");
}

void ScrivetController::toggleLineComment()
{
    if (readOnly)
        return;
    const QString prefix = lineCommentPrefix();
    const EditorSelection selection = _selection();
    if (prefix.isEmpty() || selection.start() < 0)
        return;
    _flushBuffer();
    auto [blockStart, blockEnd] = _indentBlock(selection);
    // Whole lines selected up to the start of the next line leave that line
    // alone.
    const qint64 end = std::min(selection.end(), length());
    // end is exclusive, so the character before it shows whether the selection stops at a line
    // start. In "ab\ncd" the selection 0..3 gives blockEnd 2, and only "ab" is toggled.
    if (!selection.isCollapsed() && end > 0 && _documentCharAt(end - 1) == QStringLiteral("\n"))
        blockEnd = std::max(blockStart, end - 1);
    const QString block = _documentSlice(blockStart, blockEnd);
    const QString rewritten = linesToggledBlock(block, prefix);
    // An unchanged block (blank lines only) makes no edit and no empty undo
    // step.
    if (rewritten != block)
        _replaceRangeExactly(blockStart, blockEnd, rewritten);
    setSelectionSilently(EditorSelection(blockStart, blockStart + ScalarText::length(rewritten)));
}

EditorSelection ScrivetController::_duplicateLineRange(const EditorSelection &selection)
{
    if (selection.isCollapsed())
        return selection;
    return EditorSelection(selection.start(), selection.end());
}

// Decides whether the copy follows directly or after a break. "ab" selected within a line is
// repeated in place as "abab"; a selection that contains a line break gets a leading one, so the
// copy does not run on from its last line.
QString ScrivetController::_duplicateLineInsertPrefix(const EditorSelection &range, const QString &selectedText) const
{
    if (range.isCollapsed())
        return QString();
    const qint64 last = range.end() < 1 ? 0 : range.end() - 1;
    if (getLineAtOffset(range.start()) == getLineAtOffset(last) && !selectedText.contains(QLatin1Char('\n')))
        return QString();
    return QStringLiteral("\n");
}

void ScrivetController::duplicateLine()
{
    if (readOnly)
        return;
    _flushBuffer();
    const EditorSelection r = _clampedSelection(_duplicateLineRange(_selection()));
    qint64 caret = 0;
    if (r.isCollapsed()) {
        const qint64 line = getLineAtOffset(r.extentOffset);
        const qint64 lineStart = getLineStartOffset(line);
        const qint64 lineEnd = lineStart + _lineLength(line);
        replaceRange(lineEnd, lineEnd, QStringLiteral("\n") + _documentSlice(lineStart, lineEnd));
        // The caret goes to the start of the copied line, one past the inserted break; a copied
        // selection leaves it after the copy instead.
        caret = lineEnd + 1;
    } else {
        const QString selected = _documentSlice(r.start(), r.end());
        const QString inserted = _duplicateLineInsertPrefix(r, selected) + selected;
        replaceRange(r.end(), r.end(), inserted);
        caret = r.end() + ScalarText::length(inserted);
    }
    setSelectionSilently(EditorSelection::collapsed(caret));
}

void ScrivetController::moveLineUp()
{
    if (readOnly)
        return;
    _flushBuffer();
    const EditorSelection selection = _clampedSelection(_selection());
    const auto [blockStart, blockEnd] = _indentBlock(selection);
    if (blockStart == 0)
        return;
    const qint64 previousLine = getLineAtOffset(blockStart - 1);
    const qint64 previousStart = getLineStartOffset(previousLine);
    const QString previous = _documentSlice(previousStart, blockStart - 1);
    // Both parts are swapped in one replacement, with the break between them. In "ab\ncd" with the
    // caret at 4, 0..5 becomes "cd\nab" and d is 3, so the caret lands on 1, still before "d".
    _replaceRangeExactly(previousStart, blockEnd,
                 _documentSlice(blockStart, blockEnd) + QStringLiteral("\n") + previous);
    const qint64 d = blockStart - previousStart;
    setSelectionSilently(EditorSelection(selection.baseOffset - d, selection.extentOffset - d));
}

void ScrivetController::moveLineDown()
{
    if (readOnly)
        return;
    _flushBuffer();
    const EditorSelection selection = _clampedSelection(_selection());
    const auto [blockStart, blockEnd] = _indentBlock(selection);
    // A final empty line after the last break does not count as a line below.
    if (blockEnd + 1 >= length())
        return;
    const qint64 nextLine = getLineAtOffset(blockEnd + 1);
    const qint64 nextEnd = getLineStartOffset(nextLine) + _lineLength(nextLine);
    const QString next = _documentSlice(blockEnd + 1, nextEnd);
    _replaceRangeExactly(blockStart, nextEnd, next + QStringLiteral("\n") + _documentSlice(blockStart, blockEnd));
    // The block sinks by the length of the line now above it plus one break. Base and extent shift
    // equally, so the selection keeps its size and direction.
    const qint64 d = ScalarText::length(next) + 1;
    setSelectionSilently(EditorSelection(selection.baseOffset + d, selection.extentOffset + d));
}

} // namespace orvane
