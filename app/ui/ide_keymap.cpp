/*
 * Holds the table of IDE shortcuts and turns its rows into key sequences and readable labels.
 * Lookups go from an id through bindingFor to a row, and from there its otherActivator becomes
 * either a QKeySequence or text built by formatActivator. Sequence and label come from the same
 * row, so changing a key there updates both.
 */
#include "app/ui/ide_keymap.h"

#include <QKeySequence>
#include <QStringList>

namespace orvane {

namespace {

QKeyCombination ideKeymapCombo(Qt::KeyboardModifiers modifiers, Qt::Key key) { return QKeyCombination(modifiers, key); }

} // namespace

const QList<IdeKeyBinding> &IdeKeymap::bindings()
{
    using Id = IdeKeyBindingId;
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
    constexpr Qt::KeyboardModifiers cmd = Qt::MetaModifier;
    constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
    // Built once on the first call and never changed afterwards, so references to the list and its
    // rows stay valid while the program runs.
    static const QList<IdeKeyBinding> table{
        {Id::send, "Send message", "Send the AI prompt from the composer", ideKeymapCombo(cmd, Qt::Key_Return),
         ideKeymapCombo(ctrl, Qt::Key_Return)},
        {Id::findInFile, "Find in file", "Search within the active editor", ideKeymapCombo(cmd, Qt::Key_F),
         ideKeymapCombo(ctrl, Qt::Key_F)},
        {Id::findInFiles, "Find in files", "Search across the project workspace", ideKeymapCombo(cmd | shift, Qt::Key_F),
         ideKeymapCombo(ctrl | shift, Qt::Key_F)},
        {Id::toggleComment, "Toggle line comment", "Comment or uncomment the current line(s)",
         ideKeymapCombo(cmd, Qt::Key_Slash), ideKeymapCombo(ctrl, Qt::Key_Slash)},
        {Id::save, "Save", "Save editor edits to disk", ideKeymapCombo(cmd, Qt::Key_S), ideKeymapCombo(ctrl, Qt::Key_S)},
        {Id::selectNextOccurrence, "Select next occurrence", "Expand selection to the next matching token",
         ideKeymapCombo(alt, Qt::Key_J), ideKeymapCombo(alt, Qt::Key_J)},
        {Id::duplicateLine, "Duplicate line", "Copy the current line below", ideKeymapCombo(cmd, Qt::Key_D),
         ideKeymapCombo(ctrl, Qt::Key_D)},
        {Id::goToDefinition, "Go to definition",
         "Jump to the symbol definition (F12 or Command/Ctrl-click in the editor)", ideKeymapCombo(none, Qt::Key_F12),
         ideKeymapCombo(none, Qt::Key_F12)},
        {Id::findReferences, "Find references", "List all references to the symbol at the caret",
         ideKeymapCombo(shift, Qt::Key_F12), ideKeymapCombo(shift, Qt::Key_F12)},
        {Id::renameSymbol, "Rename symbol", "Rename the symbol across the project", ideKeymapCombo(none, Qt::Key_F2),
         ideKeymapCombo(none, Qt::Key_F2)},
        {Id::quickFix, "Quick fix", "Show code actions for the issue at the caret", ideKeymapCombo(cmd, Qt::Key_Period),
         ideKeymapCombo(ctrl, Qt::Key_Period)},
        {Id::formatDocument, "Format document", "Format the active file with its language server",
         ideKeymapCombo(shift | alt, Qt::Key_F), ideKeymapCombo(shift | alt, Qt::Key_F)},
        {Id::triggerSuggest, "Trigger suggest", "Show completions and live templates at the caret",
         ideKeymapCombo(ctrl, Qt::Key_Space), ideKeymapCombo(ctrl, Qt::Key_Space)},
    };
    return table;
}

const IdeKeyBinding &IdeKeymap::bindingFor(IdeKeyBindingId id)
{
    // Matches by id and not by position, so reordering rows changes the listing but not the
    // lookups.
    for (const IdeKeyBinding &binding : bindings()) {
        if (binding.id == id)
            return binding;
    }
    // Every id has a row; the first one stands in should the enum ever grow first.
    return bindings().front();
}

QKeySequence IdeKeymap::activatorFor(IdeKeyBindingId id) { return QKeySequence(bindingFor(id).otherActivator); }

QString IdeKeymap::shortcutLabelFor(IdeKeyBindingId id) { return formatActivator(bindingFor(id).otherActivator); }

QString IdeKeymap::displayLabelFor(IdeKeyBindingId id)
{
    return QString::fromUtf8(bindingFor(id).label) + QStringLiteral(" \u2014 ") + shortcutLabelFor(id);
}

QKeyCombination IdeKeymap::primaryModifierShortcut(Qt::Key key, Qt::KeyboardModifiers extra)
{
    // Ctrl is always included and extra only adds to it: Key_F with Shift equals the findInFiles
    // chord.
    return QKeyCombination(Qt::ControlModifier | extra, key);
}

// Modifiers are tested in a fixed order, so the text doesn't depend on how the flags were
// combined: Alt and Shift with F always reads "Shift+Alt+F".
QString IdeKeymap::formatActivator(QKeyCombination activator)
{
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = activator.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts.append(QStringLiteral("Ctrl"));
    if (modifiers & Qt::ShiftModifier)
        parts.append(QStringLiteral("Shift"));
    if (modifiers & Qt::AltModifier)
        parts.append(QStringLiteral("Alt"));
    if (modifiers & Qt::MetaModifier)
        parts.append(QStringLiteral("Win"));
    // Both Return and the keypad's Enter read "Enter", so send shows as "Ctrl+Enter". Letters are
    // computed from their distance to Key_A: Key_F is 5 further, giving F. Other keys, such as F12
    // or the slash, take Qt's portable name, which is not translated.
    const Qt::Key key = activator.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        parts.append(QStringLiteral("Enter"));
    else if (key == Qt::Key_Delete)
        parts.append(QStringLiteral("Del"));
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        parts.append(QChar(char16_t(u'A' + (key - Qt::Key_A))));
    else
        parts.append(QKeySequence(key).toString(QKeySequence::PortableText));
    // A key without modifiers is the only part, so it appears without a plus sign, as in "F12".
    return parts.join(QLatin1Char('+'));
}

} // namespace orvane
