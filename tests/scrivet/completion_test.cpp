/*
 * Exercises the completion side of the editor, from pure functions up to a live controller. The
 * plain tests feed tables of input to the snippet matcher, the item kinds, the character
 * predicates and the extraction of text from a suggestion entry. The fixture tests type into a
 * real controller, put a list into its suggestions notifier, accept an entry and read back text,
 * caret, notifiers and undo history. Offsets and lengths here count characters, not UTF-16 units,
 * which is why several rows hold an emoji. The last test stands apart and checks how a link style
 * clamps its numbers and places its bar.
 */
#include "scrivet/completion/completion_item_type.h"
#include "scrivet/completion/custom_code_snippet.h"
#include "scrivet/completion/definition_link_style.h"
#include "tests/scrivet/controller_harness.h"

#include <QObject>

namespace orvane::test {

namespace {

// Reduces a result to its labels, in order, so that a table row can state both content and order
// as a plain string list.
QStringList snippetLabels(const QList<CustomCodeSnippet> &snippets)
{
    QStringList out;
    for (const CustomCodeSnippet &s : snippets)
        out.append(s.label);
    return out;
}

// Keeps the given order and any duplicates. The second field is derived from the label, so "for"
// gives "for()", and the third stays empty.
QList<CustomCodeSnippet> snippetsLabelled(const QStringList &labels)
{
    QList<CustomCodeSnippet> out;
    for (const QString &label : labels)
        out.append(CustomCodeSnippet{label, label + QStringLiteral("()"), {}});
    return out;
}

} // namespace

TEST(CompletionSnippets, MatchingAndOrder)
{
    // The lengths are 7, 6 and 3, so a matcher that returned its input order would fail the rows
    // expecting for, Format, forEach.
    const QList<CustomCodeSnippet> three = snippetsLabelled({"forEach", "Format", "for"});
    struct Case {
        QList<CustomCodeSnippet> snippets;
        bool includeAll;
        QString prefix;
        QStringList expected;
    };
    // Matching ignores case and sorts by length: "fo" gives for (3), Format (6), forEach (7). A
    // single letter is too short and yields nothing unless includeAll is set. The empty prefix
    // with includeAll is the one case that returns the list unsorted, exactly as given.
    const QList<Case> cases = {
        {three, false, "fo", {"for", "Format", "forEach"}},
        {three, false, "Form", {"Format"}},
        {three, false, "FO", {"for", "Format", "forEach"}},
        {three, false, "f", {}},
        {three, true, "f", {"for", "Format", "forEach"}},
        {three, true, "", {"forEach", "Format", "for"}},
        {three, false, "", {}},
        {three, false, "fox", {}},
        // The tie between equal lengths goes by code units, not by the given order.
        {snippetsLabelled({"for", "For"}), false, "fo", {"For", "for"}},
        // Lengths count characters: the emoji is one.
        {snippetsLabelled({"fo\U0001F600x", "foabc"}), false, "fo", {"fo\U0001F600x", "foabc"}},
    };
    // In the emoji row the first label has 4 characters but 5 UTF-16 units. Counted in units it
    // would tie with "foabc", and the tie rule would then put "foabc" first, since the unit of "a"
    // is lower than a surrogate. The expected order therefore fails if lengths are ever taken from
    // QString::size().
    for (const Case &c : cases) {
        // All rows share one expectation, so without the trace a failure would not tell which
        // prefix and flag it belongs to.
        SCOPED_TRACE(c.prefix.toStdString() + (c.includeAll ? " all" : ""));
        EXPECT_EQ(snippetLabels(matchingCustomCodeSnippets(c.snippets, c.includeAll, c.prefix)), c.expected);
    }
}

TEST(CompletionItemKinds, NamesValuesAndIcons)
{
    const QList<CompletionItemType> kinds = CompletionItemTypes::all();
    // This has to be an ASSERT: front() and back() below are undefined on an empty list, so the
    // test must stop here if the list is wrong.
    ASSERT_EQ(kinds.size(), 25);
    EXPECT_EQ(CompletionItemTypes::toString(kinds.front()), QStringLiteral("CompletionItemType.text"));
    EXPECT_EQ(CompletionItemTypes::toString(CompletionItemType::enumMember), QStringLiteral("CompletionItemType.enumMember"));
    // The enumerator carries an underscore because class is a C++ keyword; the text form must drop
    // it.
    EXPECT_EQ(CompletionItemTypes::toString(CompletionItemType::class_), QStringLiteral("CompletionItemType.class"));
    EXPECT_EQ(CompletionItemTypes::toString(kinds.back()), QStringLiteral("CompletionItemType.typeParameter"));
    EXPECT_EQ(CompletionItemTypes::value(CompletionItemType::snippet), 15);
    // Coverage is checked for every kind here, because the rows below look up only eleven of the
    // 25.
    for (CompletionItemType kind : kinds)
        EXPECT_TRUE(completionItemIcons().contains(kind)) << CompletionItemTypes::name(kind).toStdString();

    struct Row {
        CompletionItemType kind;
        CompletionItemIcon icon;
    };
    // Some kinds share a glyph: constructor takes the Method family and constant the Variable one.
    // enum_ and enumMember have the same family and code point and differ only in the last number,
    // so comparing the whole icon is what tells them apart.
    const QList<Row> rows = {
        {CompletionItemType::constructor, {"Method", 0xE900, 0xFF9E74C0}},
        {CompletionItemType::field, {"Field", 0x900, 0xFF75BEFF}},
        {CompletionItemType::constant, {"Variable", 0xE900, 0xFF75BEFF}},
        {CompletionItemType::class_, {"Class", 0xE900, 0xFFEE9D28}},
        {CompletionItemType::interface, {"Interface", 0x900, 0xFF9E9E9E}},
        {CompletionItemType::struct_, {"Struct", 0x900, 0xFF75BEFF}},
        {CompletionItemType::event, {"Event", 0x900, 0xFFEE9D28}},
        {CompletionItemType::operator_, {"Operator", 0x900, 0xFF9E9E9E}},
        {CompletionItemType::enum_, {"Material Icons", 0xE26C, 0xFFEE9D28}},
        {CompletionItemType::enumMember, {"Material Icons", 0xE26C, 0xFF75BEFF}},
        {CompletionItemType::snippet, {"Material Icons", 0xE920, 0xFF9E9E9E}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(completionItemIcons().value(row.kind), row.icon) << CompletionItemTypes::name(row.kind).toStdString();
}

TEST(CompletionPredicates, TriggerCharactersAndLetters)
{
    for (const char *t : {".", ":", ">", "/", "@"})
        EXPECT_TRUE(ScrivetController::_isCompletionTriggerChar(QString::fromUtf8(t))) << t;
    // A trigger is exactly one character: ".." is refused although "." is accepted, and so is the
    // empty string.
    for (const char *t : {"", "+", "..", "a", " "})
        EXPECT_FALSE(ScrivetController::_isCompletionTriggerChar(QString::fromUtf8(t))) << t;
    // Longer strings may pass, as "Zed" does, and Hebrew and Arabic letters count besides the
    // Latin ones. The escapes sit in narrow literals, so fromUtf8 depends on the compiler encoding
    // those as UTF-8.
    for (const char *t : {"a", "Zed", "\u05D0", "\u0627", "\u08A0"})
        EXPECT_TRUE(ScrivetController::_isAlpha(QString::fromUtf8(t))) << t;
    // The accented Latin letter is refused, so this is narrower than QChar::isLetter(), which
    // would accept it.
    for (const char *t : {"", "1", "_", "\u00E9", "\U0001F600"})
        EXPECT_FALSE(ScrivetController::_isAlpha(QString::fromUtf8(t))) << t;
}

// Adds nothing to the harness; GoogleTest takes the suite name from the fixture class, so each
// group of tests has its own.
class CompletionControllerTest : public ControllerHarness {};

TEST_F(CompletionControllerTest, WordPrefixAtAnOffset)
{
    struct Case {
        QString text;
        qint64 offset;
        QString expected;
    };
    // The prefix runs back from the offset, stays on its line and may hold digits but not start
    // with one: "a1" is a word, "1a" gives nothing. Offset 3 in "ab\ncd" is the start of the
    // second line, hence empty. Offset 99 is past the end and acts like the end, giving "bar".
    // With the emoji first, offset 3 lies after "b"; counted in UTF-16 units it would lie after
    // "a" and give only "a".
    const QList<Case> cases = {
        {"x.na", 4, "na"},
        {"a1", 2, "a1"},
        {"1a", 2, ""},
        {"ab\ncd", 3, ""},
        {"ab\ncd", 0, ""},
        {"foo bar", 99, "bar"},
        {"x \u05E9\u05DC\u05D5\u05DD", 6, "\u05E9\u05DC\u05D5\u05DD"},
        {"\u0643\u062A\u0628", 3, "\u0643\u062A\u0628"},
        // The emoji is one character before the word.
        {"\U0001F600ab", 3, "ab"},
        {"\U0001F600ab\ncd", 2, "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " @" + std::to_string(c.offset));
        // Replaces the whole document, so one controller can serve all rows without text left over
        // from the row before.
        controller->setText(c.text);
        EXPECT_EQ(controller->getCurrentWordPrefixAt(c.offset), c.expected);
    }
}

TEST_F(CompletionControllerTest, PrefixIncludesCharactersStillInTheBuffer)
{
    // The text is 6 characters long but 7 UTF-16 units, so a caret of 6 is its end.
    setDocument(QStringLiteral("x = \U0001F600 "), 6);
    type(QStringLiteral("fo"));
    // The rope still lacks the typed letters, which wait in the buffer. The prefix at 8, that is 6
    // plus the two letters, can only come out right if the lookup combines both.
    EXPECT_EQ(controller->rope().getText(), QStringLiteral("x = \U0001F600 "));
    EXPECT_EQ(controller->getCurrentWordPrefixAt(8), QStringLiteral("fo"));
    // The typing state: letters and trigger characters keep it, "+" ends it.
    EXPECT_TRUE(controller->isActiveEditing());
    type(QStringLiteral("."));
    EXPECT_TRUE(controller->isActiveEditing());
    type(QStringLiteral("@"));
    EXPECT_TRUE(controller->isActiveEditing());
    type(QStringLiteral("+"));
    EXPECT_FALSE(controller->isActiveEditing());
}

TEST_F(CompletionControllerTest, AcceptingReplacesTheTypedPrefixAndClosesTheList)
{
    setDocument(QStringLiteral("list.fo"), 7);
    int listChanges = 0;
    int selectedChanges = 0;
    // Listeners are attached after the document is set up, so the counts cover only what this test
    // does.
    controller->suggestionsNotifier.addListener([&] { ++listChanges; });
    controller->selectedSuggestionNotifier.addListener([&] { ++selectedChanges; });
    controller->suggestionsNotifier = QVariantList{QStringLiteral("forEach"),
                                                   QVariantMap{{QStringLiteral("label"), QStringLiteral("first")}},
                                                   QStringLiteral("format")};
    controller->setCurrentlySelectedSuggestion(2);
    // Selecting the same index again must stay silent, which keeps the count at 1.
    controller->setCurrentlySelectedSuggestion(2);
    EXPECT_EQ(selectedChanges, 1);

    // Index 7 of a list of three takes the third.
    runTask(controller->acceptSuggestion(7));
    // Only the typed "fo" is replaced, not inserted after: "list." has 5 characters and "format"
    // 6, which puts the caret at 11.
    EXPECT_EQ(controller->text(), QStringLiteral("list.format"));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(11));
    EXPECT_FALSE(controller->suggestionsNotifier.has_value());
    // The selection goes back to index 0 rather than to no value, so the next list starts at its
    // first entry.
    EXPECT_EQ(controller->selectedSuggestionNotifier.value(), std::optional<qint64>(0));
    // One change for assigning the list above and one for closing it; accepting must not publish
    // anything in between.
    EXPECT_EQ(listChanges, 2);
    EXPECT_FALSE(controller->isAcceptingSuggestion());
    // The insertion is one undo step.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("list.fo"));

    // No list, or an empty one: nothing happens.
    const qint64 version = controller->documentVersion();
    runTask(controller->acceptSuggestion(0));
    controller->suggestionsNotifier = QVariantList{};
    runTask(controller->acceptSuggestion(0));
    // An unchanged version covers both calls: neither made an edit, not even one that left the
    // text equal.
    EXPECT_EQ(controller->documentVersion(), version);
    // The empty list is still set, so accepting returns before it reaches the step that closes the
    // list.
    EXPECT_TRUE(controller->suggestionsNotifier.has_value());
}

TEST_F(CompletionControllerTest, EntryWithoutTextClosesTheListAndInsertsNothing)
{
    setDocument(QStringLiteral("ab"), 2);
    // The empty insertText counts as the answer and the label "abc" is not used in its place.
    // There is nothing to insert, so the typed "ab" must survive as well, yet the list closes.
    controller->suggestionsNotifier = QVariantList{QVariantMap{{QStringLiteral("insertText"), QString()},
                                                               {QStringLiteral("label"), QStringLiteral("abc")}}};
    runTask(controller->acceptSuggestion());
    EXPECT_EQ(controller->text(), QStringLiteral("ab"));
    EXPECT_FALSE(controller->suggestionsNotifier.has_value());
}

TEST(CompletionEntries, TextOfEachShape)
{
    // The variants in the table hold bare pointers to these objects, which must therefore be
    // declared before the table and outlive the loop.
    QObject withInsertText;
    withInsertText.setProperty("insertText", QStringLiteral("fromInsert"));
    withInsertText.setProperty("label", QStringLiteral("lbl"));
    QObject withEmptyInsertText;
    // A null QString still makes a valid QVariant, so the property exists and is empty. An invalid
    // QVariant would remove the dynamic property instead.
    withEmptyInsertText.setProperty("insertText", QString());
    withEmptyInsertText.setProperty("value", 42);
    withEmptyInsertText.setProperty("label", QStringLiteral("fromLabel"));
    QObject bare;
    // A valid variant whose content is null: the key is present in the map but has no value, which
    // differs from a missing key.
    const QVariant nullValue = QVariant::fromValue(nullptr);
    struct Case {
        const char *name;
        QVariant entry;
        QString expected;
    };
    // Maps and objects follow different rules. In a map the first non-null of insertText, value
    // and label decides, even if it is empty or not a string: value 3 beside a label gives "". In
    // an object an empty insertText and a numeric value are passed over, so the label is reached.
    // Null objects and other types give the empty string.
    const QList<Case> cases = {
        {"plain string", QStringLiteral("word"), "word"},
        {"label only", QVariantMap{{"label", "lbl"}}, "lbl"},
        {"insertText first", QVariantMap{{"insertText", "ins"}, {"value", "val"}, {"label", "lbl"}}, "ins"},
        {"empty insertText kept", QVariantMap{{"insertText", ""}, {"label", "lbl"}}, ""},
        {"null skipped", QVariantMap{{"insertText", nullValue}, {"value", "val"}}, "val"},
        {"first non-null not a string", QVariantMap{{"value", 3}, {"label", "lbl"}}, ""},
        {"empty map", QVariantMap{}, ""},
        {"object insertText", QVariant::fromValue<QObject *>(&withInsertText), "fromInsert"},
        {"object empty insertText, numeric value", QVariant::fromValue<QObject *>(&withEmptyInsertText), "fromLabel"},
        {"object without properties", QVariant::fromValue<QObject *>(&bare), ""},
        {"null object", QVariant::fromValue<QObject *>(nullptr), ""},
        {"number", 12, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrivetController::_extractSuggestionText(c.entry), c.expected) << c.name;
}

} // namespace orvane::test

namespace orvane::test {

TEST(DefinitionLinks, TheBarIsClampedToAnUnderline)
{
    struct Case {
        double radius, thickness, gap;
        double expectedRadius, expectedThickness, expectedGap;
    };
    // The radius is bound by the clamped thickness, not the given one. In the second row 40
    // becomes 6, so the radius is cut to 3; half of the raw 40 would have allowed 20. In the third
    // row the thickness rises to 1 while radius and gap rise to 0. The last row lies within the
    // limits and passes unchanged.
    const QList<Case> cases = {
        {5, 2, 2, 1, 2, 2},     // the host's style: the radius is at most half the thickness
        {30, 40, 20, 3, 6, 8},  // too large everywhere
        {-1, 0, -3, 0, 1, 0},   // too small everywhere
        {2, 6, 0, 2, 6, 0},
    };
    for (const Case &c : cases) {
        const DefinitionLinkStyle style{QColor(Qt::blue), c.radius, c.thickness, c.gap};
        EXPECT_EQ(style.effectiveCornerRadius(), c.expectedRadius);
        EXPECT_EQ(style.effectiveThickness(), c.expectedThickness);
        EXPECT_EQ(style.effectiveGap(), c.expectedGap);
        // The bar sticks out by 1 on both sides of the text, so x is 9 and the width 32. Its top
        // is the text's bottom, 20 + 14 = 34, plus the clamped gap: the first row gives y 36 and
        // height 2.
        EXPECT_EQ(style.barRect(QRectF(10, 20, 30, 14)),
                  QRectF(9, 34 + c.expectedGap, 32, c.expectedThickness));
    }
}

} // namespace orvane::test
