#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

class QJsonValue;

namespace orvane {

// A JSON value as the message readers use it: Qt's reading of a document,
// in a form that a document of the agent's usual shape can be read into
// without Qt's reader. That reader costs several times the document's
// length in set-up and copies, and every file-change block of a reply holds
// one document.
//
// `readObject` gives exactly what QJsonDocument::fromJson gives for the
// text's UTF-8 form, an object or nothing: a plain document is read here,
// anything else by Qt. Plain is strict JSON with, besides, none of: a
// "\u" escape, a surrogate or a noncharacter, a control unit in a string,
// a number other than a whole one of at most 15 digits (no leading zero,
// no minus zero), a key given twice, nesting deeper than 32. Inside that
// set the two readers cannot differ; outside it, or on any fault, Qt
// decides. Numbers are kept as Qt hands them on, as doubles.
class AiPlainJson {
public:
    enum class Kind { null, boolean, number, string, array, object };

    static std::optional<AiPlainJson> readObject(const QString &text);
    // The plain reading alone: nothing when the text is not plain.
    static std::optional<AiPlainJson> readPlain(QStringView text);
    // Qt's value in this form; an undefined value reads as null.
    static AiPlainJson fromQt(const QJsonValue &value);

    Kind kind() const { return _kind; }
    bool isString() const { return _kind == Kind::string; }
    bool isNumber() const { return _kind == Kind::number; }
    bool isBool() const { return _kind == Kind::boolean; }
    bool isObject() const { return _kind == Kind::object; }
    bool isArray() const { return _kind == Kind::array; }
    const QString &text() const { return _text; }
    double number() const { return _number; }
    bool flag() const { return _flag; }
    const std::vector<AiPlainJson> &items() const { return _items; }
    const std::vector<std::pair<QString, AiPlainJson>> &members() const { return _members; }
    // The member named `key`, or nothing.
    const AiPlainJson *member(QLatin1String key) const;

    // Members compare by name, in any order: Qt hands them on sorted.
    friend bool operator==(const AiPlainJson &a, const AiPlainJson &b);

private:
    class Reader;

    Kind _kind = Kind::null;
    bool _flag = false;
    double _number = 0;
    QString _text;
    std::vector<AiPlainJson> _items;
    std::vector<std::pair<QString, AiPlainJson>> _members;
};

} // namespace orvane
