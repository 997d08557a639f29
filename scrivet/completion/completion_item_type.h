#pragma once

#include <QMap>
#include <QList>
#include <QRgb>
#include <QString>

namespace orvane {

// The kinds of completion items, in the protocol's order; value() is the
// protocol's number of the kind.
enum class CompletionItemType {
    text,
    method,
    function,
    constructor,
    field,
    variable,
    class_,
    interface,
    module,
    property,
    unit,
    value,
    enum_,
    keyword,
    snippet,
    color,
    file,
    reference,
    folder,
    enumMember,
    constant,
    struct_,
    event,
    operator_,
    typeParameter,
};

// An icon as data: a glyph of a font family and its colour. The view draws
// it; the core only says which.
struct CompletionItemIcon {
    QString family;
    char32_t codePoint = 0;
    QRgb color = 0;

    bool operator==(const CompletionItemIcon &) const = default;
};

class CompletionItemTypes {
public:
    static QList<CompletionItemType> all();
    static QString name(CompletionItemType type);
    // "CompletionItemType." and the name.
    static QString toString(CompletionItemType type);
    static int value(CompletionItemType type);
};

// Every kind's icon, built once on first use.
const QMap<CompletionItemType, CompletionItemIcon> &completionItemIcons();

} // namespace orvane
