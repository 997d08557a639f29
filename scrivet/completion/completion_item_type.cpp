/*
 * Maps each completion kind to its name, its protocol number and its icon. The enumerator's
 * integer value ties these together: it is the index into the name list and, plus one, the
 * protocol number, so the enum's order and the name list must change together. Icons are kept in a
 * map keyed by kind instead, and come either from the Material font or from a font family of the
 * editor's own.
 */
#include "scrivet/completion/completion_item_type.h"

#include "scrivet/icons/custom_icons.h"

namespace orvane {

namespace {

// Some names are C++ keywords; the enumerators carry a trailing underscore.
const QStringList &completionItemTypeNames()
{
    // Indexed by the enumerator's value, so the order must match the enum exactly: `class_` is 6
    // and finds "class" at index 6. A name inserted in the middle would shift all those after it.
    static const QStringList names = {
        QStringLiteral("text"),     QStringLiteral("method"),        QStringLiteral("function"),
        QStringLiteral("constructor"), QStringLiteral("field"),      QStringLiteral("variable"),
        QStringLiteral("class"),    QStringLiteral("interface"),     QStringLiteral("module"),
        QStringLiteral("property"), QStringLiteral("unit"),          QStringLiteral("value"),
        QStringLiteral("enum"),     QStringLiteral("keyword"),       QStringLiteral("snippet"),
        QStringLiteral("color"),    QStringLiteral("file"),          QStringLiteral("reference"),
        QStringLiteral("folder"),   QStringLiteral("enumMember"),    QStringLiteral("constant"),
        QStringLiteral("struct"),   QStringLiteral("event"),         QStringLiteral("operator"),
        QStringLiteral("typeParameter"),
    };
    return names;
}

// Colours are 0xAARRGGBB; the leading FF makes them fully opaque.
constexpr QRgb kCompletionPurple = 0xFF9E74C0;
constexpr QRgb kCompletionBlue = 0xFF75BEFF;
constexpr QRgb kCompletionOrange = 0xFFEE9D28;
constexpr QRgb kCompletionGrey = 0xFF9E9E9E;

// Glyphs of the Material icon font for the kinds without an icon of our own.
CompletionItemIcon completionMaterialIcon(char32_t codePoint, QRgb color)
{
    return CompletionItemIcon{CustomIcons::materialFamily(), codePoint, color};
}

// The family name does double duty: it selects the font and is also the key by which CustomIcons
// finds the glyph's code point, so both come from one string and cannot disagree.
CompletionItemIcon completionOwnIcon(const QString &family, QRgb color)
{
    return CompletionItemIcon{family, CustomIcons::codePointOf(family), color};
}

} // namespace

QList<CompletionItemType> CompletionItemTypes::all()
{
    QList<CompletionItemType> out;
    // Relies on the enumerators running without gaps from 0 and on `typeParameter` being the last;
    // a kind added after it would be left out until this bound is moved.
    for (int i = 0; i <= int(CompletionItemType::typeParameter); ++i)
        out.append(CompletionItemType(i));
    return out;
}

// The type must be a declared enumerator: at() requires an index inside the list and has no
// fallback for a value cast from an unknown number.
QString CompletionItemTypes::name(CompletionItemType type) { return completionItemTypeNames().at(int(type)); }

QString CompletionItemTypes::toString(CompletionItemType type)
{
    return QStringLiteral("CompletionItemType.") + name(type);
}

// The protocol counts from 1 and the enum from 0, so `text` gives 1 and `typeParameter`, at 24,
// gives 25. Turning a protocol number back into a kind needs the opposite step, minus one.
int CompletionItemTypes::value(CompletionItemType type) { return int(type) + 1; }

const QMap<CompletionItemType, CompletionItemIcon> &completionItemIcons()
{
    using T = CompletionItemType;
    // Built inside the initialiser of a function-local static, so the filling happens once even if
    // several threads make the first call together, and callers only ever see the finished map.
    // The map is ordered by key, so the order of the inserts has no effect.
    static const QMap<T, CompletionItemIcon> icons = [] {
        const QString method = QStringLiteral("Method");
        const QString variable = QStringLiteral("Variable");
        QMap<T, CompletionItemIcon> m;
        m.insert(T::text, completionMaterialIcon(0xE86F, kCompletionGrey)); // text_snippet
        // Methods, functions and constructors share one glyph and colour, so the icon alone does
        // not tell them apart.
        m.insert(T::method, completionOwnIcon(method, kCompletionPurple));
        m.insert(T::function, completionOwnIcon(method, kCompletionPurple));
        m.insert(T::constructor, completionOwnIcon(method, kCompletionPurple));
        m.insert(T::field, completionOwnIcon(QStringLiteral("Field"), kCompletionBlue));
        m.insert(T::variable, completionOwnIcon(variable, kCompletionBlue));
        m.insert(T::class_, completionOwnIcon(QStringLiteral("Class"), kCompletionOrange));
        m.insert(T::interface, completionOwnIcon(QStringLiteral("Interface"), kCompletionGrey));
        m.insert(T::module, completionMaterialIcon(0xE617, kCompletionGrey));   // folder_special
        m.insert(T::property, completionMaterialIcon(0xE869, kCompletionGrey)); // build
        m.insert(T::unit, completionMaterialIcon(0xE8F0, kCompletionGrey));     // view_module
        m.insert(T::value, completionMaterialIcon(0xEAC7, kCompletionGrey));    // numbers
        m.insert(T::enum_, completionMaterialIcon(0xE26C, kCompletionOrange));  // notes
        m.insert(T::keyword, completionMaterialIcon(0xE1C3, kCompletionGrey));  // wysiwyg
        m.insert(T::snippet, completionMaterialIcon(0xE920, kCompletionGrey));  // rounded_corner
        m.insert(T::color, completionMaterialIcon(0xE3B7, kCompletionGrey));    // color_lens
        m.insert(T::file, completionMaterialIcon(0xE24D, kCompletionGrey));     // insert_drive_file
        m.insert(T::reference, completionMaterialIcon(0xEA0E, kCompletionGrey)); // file_present
        m.insert(T::folder, completionMaterialIcon(0xE2C7, kCompletionGrey));   // folder
        // The same glyph as `enum_`; only the colour differs, blue here against orange there.
        m.insert(T::enumMember, completionMaterialIcon(0xE26C, kCompletionBlue)); // notes
        m.insert(T::constant, completionOwnIcon(variable, kCompletionBlue));
        m.insert(T::struct_, completionOwnIcon(QStringLiteral("Struct"), kCompletionBlue));
        m.insert(T::event, completionOwnIcon(QStringLiteral("Event"), kCompletionOrange));
        m.insert(T::operator_, completionOwnIcon(QStringLiteral("Operator"), kCompletionGrey));
        m.insert(T::typeParameter, completionMaterialIcon(0xEF5C, kCompletionBlue)); // nat
        return m;
    }();
    return icons;
}

} // namespace orvane
