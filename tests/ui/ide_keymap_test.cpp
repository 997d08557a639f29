/*
 * Pins down the keyboard shortcut table and the text built from it. The first test checks the
 * table's order and labels, the second the key sequences that are actually bound, and the third
 * how modifiers are ordered in the text.
 */
#include "app/ui/ide_keymap.h"

#include <QKeySequence>

#include <gtest/gtest.h>

using namespace orvane;

TEST(IdeKeymapTable, BindingsFollowTheIdOrderAndLabelTheirActivators)
{
    const QList<IdeKeyBinding> &all = IdeKeymap::bindings();
    // Adding or removing a binding means updating this count. Each id must also equal its
    // position, so a new entry has to sit at the same place in the table as in the enum.
    ASSERT_EQ(all.size(), 13);
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(int(all.at(i).id), int(i)) << all.at(i).label;

    struct Row {
        IdeKeyBindingId id;
        const char *shortcut;
        const char *display;
    };
    const Row rows[] = {
        {IdeKeyBindingId::findInFiles, "Ctrl+Shift+F", "Find in files \u2014 Ctrl+Shift+F"},
        {IdeKeyBindingId::send, "Ctrl+Enter", "Send message \u2014 Ctrl+Enter"},
        {IdeKeyBindingId::toggleComment, "Ctrl+/", "Toggle line comment \u2014 Ctrl+/"},
        {IdeKeyBindingId::quickFix, "Ctrl+.", "Quick fix \u2014 Ctrl+."},
        {IdeKeyBindingId::formatDocument, "Shift+Alt+F", "Format document \u2014 Shift+Alt+F"},
        {IdeKeyBindingId::findReferences, "Shift+F12", "Find references \u2014 Shift+F12"},
        {IdeKeyBindingId::renameSymbol, "F2", "Rename symbol \u2014 F2"},
        {IdeKeyBindingId::triggerSuggest, "Ctrl+Space", "Trigger suggest \u2014 Ctrl+Space"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(IdeKeymap::shortcutLabelFor(row.id), QString::fromUtf8(row.shortcut));
        // The display form is the binding's name, a dash and the shortcut, so both columns must
        // change together.
        EXPECT_EQ(IdeKeymap::displayLabelFor(row.id), QString::fromUtf8(row.display));
    }
}

TEST(IdeKeymapTable, ActivatorIsTheNonMacOneAsAKeySequence)
{
    EXPECT_EQ(IdeKeymap::activatorFor(IdeKeyBindingId::save), QKeySequence(Qt::ControlModifier | Qt::Key_S));
    EXPECT_EQ(IdeKeymap::activatorFor(IdeKeyBindingId::selectNextOccurrence),
              QKeySequence(Qt::AltModifier | Qt::Key_J));
    // The macOS column uses Command, which must never leak into the bound form.
    EXPECT_EQ(IdeKeymap::bindingFor(IdeKeyBindingId::save).macActivator.keyboardModifiers(), Qt::MetaModifier);
    // Index 0 is the first key combination of the sequence.
    EXPECT_FALSE(IdeKeymap::activatorFor(IdeKeyBindingId::duplicateLine)[0].keyboardModifiers() & Qt::MetaModifier);
}

TEST(IdeKeymapTable, MetaReadsWinAfterTheOtherModifiers)
{
    // Meta is passed first yet printed last, so the order in the text does not depend on the order
    // of the flags.
    EXPECT_EQ(IdeKeymap::formatActivator(QKeyCombination(Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier, Qt::Key_K)),
              QStringLiteral("Ctrl+Alt+Win+K"));
    // The helper adds Ctrl to the Shift given here, and the Delete key is shortened to Del.
    EXPECT_EQ(IdeKeymap::formatActivator(IdeKeymap::primaryModifierShortcut(Qt::Key_Delete, Qt::ShiftModifier)),
              QStringLiteral("Ctrl+Shift+Del"));
}
