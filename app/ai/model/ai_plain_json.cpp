#include "app/ai/model/ai_plain_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>

namespace orvane {

// One pass over the text; any unit outside the plain set stops it, and the
// caller hands the text to Qt.
class AiPlainJson::Reader {
public:
    explicit Reader(QStringView text)
        : _text(text)
    {
    }

    std::optional<AiPlainJson> document()
    {
        skipSpace();
        if (_at >= _text.size() || _text[_at] != u'{')
            return std::nullopt;
        AiPlainJson value;
        if (!readValue(value, 0))
            return std::nullopt;
        skipSpace();
        if (_at != _text.size())
            return std::nullopt;
        return value;
    }

private:
    static constexpr int kMaxDepth = 32;
    static constexpr qsizetype kMaxDigits = 15;

    void skipSpace()
    {
        while (_at < _text.size()) {
            const char16_t c = _text[_at].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++_at;
        }
    }

    bool eat(char16_t c)
    {
        if (_at < _text.size() && _text[_at].unicode() == c) {
            ++_at;
            return true;
        }
        return false;
    }

    bool word(QLatin1String w)
    {
        if (!_text.mid(_at).startsWith(w))
            return false;
        _at += w.size();
        return true;
    }

    bool readValue(AiPlainJson &out, int depth)
    {
        skipSpace();
        if (_at >= _text.size())
            return false;
        const char16_t c = _text[_at].unicode();
        switch (c) {
        case u'{':
            return readObject(out, depth + 1);
        case u'[':
            return readArray(out, depth + 1);
        case u'"':
            out._kind = Kind::string;
            return readString(out._text);
        case u't':
            out._kind = Kind::boolean;
            out._flag = true;
            return word(QLatin1String("true"));
        case u'f':
            out._kind = Kind::boolean;
            return word(QLatin1String("false"));
        case u'n':
            return word(QLatin1String("null"));
        default:
            return readNumber(out);
        }
    }

    bool readObject(AiPlainJson &out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++_at;
        out._kind = Kind::object;
        out._members.reserve(8);
        skipSpace();
        if (eat(u'}'))
            return true;
        for (;;) {
            skipSpace();
            if (_at >= _text.size() || _text[_at] != u'"')
                return false;
            QString key;
            if (!readString(key))
                return false;
            // Qt settles a repeated key its own way.
            for (const auto &member : out._members) {
                if (member.first == key)
                    return false;
            }
            skipSpace();
            if (!eat(u':'))
                return false;
            AiPlainJson value;
            if (!readValue(value, depth))
                return false;
            out._members.emplace_back(std::move(key), std::move(value));
            skipSpace();
            if (eat(u'}'))
                return true;
            if (!eat(u','))
                return false;
        }
    }

    bool readArray(AiPlainJson &out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++_at;
        out._kind = Kind::array;
        skipSpace();
        if (eat(u']'))
            return true;
        for (;;) {
            AiPlainJson value;
            if (!readValue(value, depth))
                return false;
            out._items.push_back(std::move(value));
            skipSpace();
            if (eat(u']'))
                return true;
            if (!eat(u','))
                return false;
        }
    }

    static bool isPlainAscii(char16_t c) { return c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\'; }

    // A string without "\u" escapes, control units, surrogates or
    // noncharacters; one without escapes is copied at once.
    bool readString(QString &out)
    {
        ++_at;
        qsizetype runStart = _at;
        const qsizetype size = _text.size();
        while (_at < size) {
            // Printable ASCII other than the quote and the backslash, which is
            // nearly every unit of a payload, passes on the short test.
            while (_at < size && isPlainAscii(_text[_at].unicode()))
                ++_at;
            if (_at >= size)
                break;
            const char16_t c = _text[_at].unicode();
            if (c == u'"') {
                if (out.isEmpty())
                    out = _text.mid(runStart, _at - runStart).toString();
                else
                    out += _text.mid(runStart, _at - runStart);
                ++_at;
                return true;
            }
            if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE)
                return false;
            if (c != u'\\') {
                ++_at;
                continue;
            }
            if (out.isEmpty())
                out.reserve(_at - runStart + 64);
            out += _text.mid(runStart, _at - runStart);
            if (_at + 1 >= _text.size())
                return false;
            char16_t unescaped = 0;
            switch (_text[_at + 1].unicode()) {
            case u'"': unescaped = u'"'; break;
            case u'\\': unescaped = u'\\'; break;
            case u'/': unescaped = u'/'; break;
            case u'b': unescaped = u'\b'; break;
            case u'f': unescaped = u'\f'; break;
            case u'n': unescaped = u'\n'; break;
            case u'r': unescaped = u'\r'; break;
            case u't': unescaped = u'\t'; break;
            default: return false;
            }
            out += QChar(unescaped);
            _at += 2;
            runStart = _at;
        }
        return false;
    }

    // A whole number: "0", or a digit 1-9 and more digits, after an
    // optional minus (not "-0"); at most 15 digits, which a double holds
    // exactly. A fraction or an exponent is Qt's to read.
    bool readNumber(AiPlainJson &out)
    {
        const bool negative = eat(u'-');
        const qsizetype first = _at;
        qint64 value = 0;
        while (_at < _text.size() && _text[_at] >= u'0' && _text[_at] <= u'9') {
            value = value * 10 + (_text[_at].unicode() - u'0');
            ++_at;
            if (_at - first > kMaxDigits)
                return false;
        }
        const qsizetype digits = _at - first;
        if (digits == 0 || (digits > 1 && _text[first] == u'0') || (negative && value == 0))
            return false;
        if (_at < _text.size()) {
            const char16_t next = _text[_at].unicode();
            if (next == u'.' || next == u'e' || next == u'E')
                return false;
        }
        out._kind = Kind::number;
        out._number = double(negative ? -value : value);
        return true;
    }

    QStringView _text;
    qsizetype _at = 0;
};

std::optional<AiPlainJson> AiPlainJson::readPlain(QStringView text)
{
    return Reader(text).document();
}

std::optional<AiPlainJson> AiPlainJson::readObject(const QString &text)
{
    if (auto plain = readPlain(text))
        return plain;
    // Qt's reader refuses deep nesting with an error instead of recursing
    // without bound, so a hostile body cannot exhaust the stack.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromQt(document.object());
}

AiPlainJson AiPlainJson::fromQt(const QJsonValue &value)
{
    AiPlainJson out;
    switch (value.type()) {
    case QJsonValue::Bool:
        out._kind = Kind::boolean;
        out._flag = value.toBool();
        break;
    case QJsonValue::Double:
        out._kind = Kind::number;
        out._number = value.toDouble();
        break;
    case QJsonValue::String:
        out._kind = Kind::string;
        out._text = value.toString();
        break;
    case QJsonValue::Array: {
        out._kind = Kind::array;
        const QJsonArray array = value.toArray();
        out._items.reserve(size_t(array.size()));
        for (const QJsonValue &item : array)
            out._items.push_back(fromQt(item));
        break;
    }
    case QJsonValue::Object: {
        out._kind = Kind::object;
        const QJsonObject object = value.toObject();
        out._members.reserve(size_t(object.size()));
        for (auto it = object.begin(); it != object.end(); ++it)
            out._members.emplace_back(it.key(), fromQt(it.value()));
        break;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return out;
}

bool operator==(const AiPlainJson &a, const AiPlainJson &b)
{
    if (a._kind != b._kind || a._flag != b._flag || a._number != b._number || a._text != b._text
        || a._items != b._items || a._members.size() != b._members.size())
        return false;
    for (const auto &[name, value] : a._members) {
        const auto same = std::find_if(b._members.cbegin(), b._members.cend(),
                                       [&name](const auto &member) { return member.first == name; });
        if (same == b._members.cend() || !(same->second == value))
            return false;
    }
    return true;
}

const AiPlainJson *AiPlainJson::member(QLatin1String key) const
{
    for (const auto &[name, value] : _members) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

} // namespace orvane
