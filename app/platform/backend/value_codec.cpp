/*
 * Writes a document's fields as a compact byte string, reads them back, and works out the size a
 * document counts for. The bytes are a format byte, a field count, then each field as a
 * length-prefixed UTF-8 key and a tagged value; lists and maps nest in the same way. CodecReader
 * has three parallel walks, into StoreValue, into QVariant, and a check that builds nothing, and a
 * change to the format has to reach all three. Cut-off input, unknown tags and left-over bytes end
 * in a DataLoss error. Sentinels must be resolved before encoding.
 */
#include "app/platform/backend/value_codec.h"

#include "app/platform/backend/store_error.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace orvane {
namespace {

constexpr char kCodecFormat = 0x01;

// These numbers are part of the stored bytes: renumbering one would make documents already written
// unreadable or read as another kind. A new kind needs an unused number and a case in value(),
// variant() and check().
enum CodecTag : char {
    CodecNull = 0,
    CodecFalse = 1,
    CodecTrue = 2,
    CodecInteger = 3,
    CodecDouble = 4,
    CodecString = 5,
    CodecTimestamp = 6,
    CodecBytes = 7,
    CodecList = 8,
    CodecMap = 9,
};

// Bounds the readers' recursion on damaged input. A field's own value is at depth 0 and each list
// or map around it adds one, so depth 100 is read and 101 is refused.
constexpr int kCodecMaxDepth = 100;
// Texts up to this long are shared between decoded documents, from a table
// of this many.
constexpr size_t kCodecSharedTextBytes = 23;
constexpr size_t kCodecSharedTexts = 512;

// Lowest byte first, whatever the machine's own byte order: 5 becomes 05 and seven 00 bytes.
// Negative integers arrive in two's complement and need no case of their own.
void codecAppendFixed(QByteArray &out, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Seven bits to a byte, lowest group first, with the top bit set while more follow: 300 becomes AC
// 02, and values below 128 take one byte.
void codecAppendVarint(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void codecAppendBlob(QByteArray &out, const QByteArray &blob)
{
    codecAppendVarint(out, quint64(blob.size()));
    out.append(blob);
}

void codecAppendValue(QByteArray &out, const StoreValue &value)
{
    using Type = StoreValue::Type;
    switch (value.type()) {
    case Type::Null:
        out.append(CodecNull);
        return;
    case Type::Boolean:
        out.append(value.booleanValue() ? CodecTrue : CodecFalse);
        return;
    case Type::Integer:
        out.append(CodecInteger);
        codecAppendFixed(out, quint64(value.integerValue()));
        return;
    case Type::Double: {
        double d = value.doubleValue();
        // NaN has many bit patterns. Writing a single one gives all NaNs the same bytes, as
        // StoreValue counts them equal; -0.0 keeps its sign bit and stays different from 0.0.
        if (std::isnan(d))
            d = std::numeric_limits<double>::quiet_NaN();
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        out.append(CodecDouble);
        codecAppendFixed(out, bits);
        return;
    }
    case Type::String:
        out.append(CodecString);
        codecAppendBlob(out, value.stringValue().toUtf8());
        return;
    case Type::Timestamp:
        out.append(CodecTimestamp);
        codecAppendFixed(out, quint64(value.timestampValue().microsecondsSinceEpoch()));
        return;
    case Type::Bytes:
        out.append(CodecBytes);
        codecAppendBlob(out, value.bytesValue());
        return;
    case Type::List:
        out.append(CodecList);
        codecAppendVarint(out, value.listValue().size());
        for (const auto &element : value.listValue())
            codecAppendValue(out, element);
        return;
    case Type::Map:
        out.append(CodecMap);
        codecAppendVarint(out, value.mapValue().size());
        for (const auto &[key, element] : value.mapValue()) {
            codecAppendBlob(out, key.toUtf8());
            codecAppendValue(out, element);
        }
        return;
    case Type::Sentinel:
        throw StoreError(StoreCode::Internal, QStringLiteral("A write sentinel reached the stored form"));
    }
}

// Reads forward from one position that each call moves past what it has read, so calls must follow
// the order of the format. It holds a pointer, not a copy: the bytes must outlive the reader.
class CodecReader {
public:
    explicit CodecReader(QByteArrayView bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    bool atEnd() const { return m_pos == m_size; }

    char byte()
    {
        need(1);
        return m_data[m_pos++];
    }

    quint64 fixed()
    {
        need(8);
        quint64 value = 0;
        for (int i = 0; i < 8; ++i)
            value |= quint64(quint8(m_data[m_pos + i])) << (8 * i);
        m_pos += 8;
        return value;
    }

    quint64 varint()
    {
        quint64 value = 0;
        // Ten groups of seven bits are the most a 64-bit number needs, so a tenth byte that still
        // announces another is damage.
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = quint8(byte());
            value |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
        damaged();
    }

    QByteArray blob()
    {
        const quint64 size = varint();
        // Compared as unsigned and before the cast to qsizetype, so a huge length in damaged bytes
        // can neither turn negative nor reach past the end.
        if (size > quint64(m_size - m_pos))
            damaged();
        QByteArray out(m_data + m_pos, qsizetype(size));
        m_pos += qsizetype(size);
        return out;
    }

    StoreValue value(int depth)
    {
        if (depth > kCodecMaxDepth)
            damaged();
        switch (byte()) {
        case CodecNull: return StoreValue();
        case CodecFalse: return StoreValue::boolean(false);
        case CodecTrue: return StoreValue::boolean(true);
        case CodecInteger: return StoreValue::integer(qint64(fixed()));
        case CodecDouble: {
            const quint64 bits = fixed();
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            return StoreValue::real(d);
        }
        case CodecString: return StoreValue::string(QString::fromUtf8(blob()));
        case CodecTimestamp: {
            // Writes refuse timestamps outside years 1 to 9999, and the date
            // arithmetic on them overflows: stored bytes holding one are damaged.
            const Timestamp timestamp = Timestamp::fromMicrosecondsSinceEpoch(qint64(fixed()));
            if (!timestamp.isInRange())
                damaged();
            return StoreValue::timestamp(timestamp);
        }
        case CodecBytes: return StoreValue::bytes(blob());
        case CodecList: {
            const quint64 count = varint();
            // Each element takes at least its tag byte, so a count above the bytes left cannot be
            // true. Checking it first keeps a damaged count from making reserve() ask for enormous
            // memory.
            if (count > quint64(m_size - m_pos))
                damaged();
            StoreValue::List list;
            list.reserve(count);
            for (quint64 i = 0; i < count; ++i)
                list.push_back(value(depth + 1));
            return StoreValue::list(std::move(list));
        }
        case CodecMap: return StoreValue::map(map(depth + 1));
        default: damaged();
        }
    }

    // `depth` is that of the entries' values, not of the map: 0 for the document itself, and one
    // more than the map's own depth for a nested one.
    StoreValue::Map map(int depth)
    {
        const quint64 count = varint();
        if (count > quint64(m_size - m_pos))
            damaged();
        StoreValue::Map out;
        for (quint64 i = 0; i < count; ++i) {
            // Read in a statement of its own, because the arguments of one call may be evaluated
            // in either order and the key's bytes come first. For a repeated key the value is
            // still read, which keeps the position right, and then dropped.
            QString key = QString::fromUtf8(blob());
            out.emplace(std::move(key), value(depth));
        }
        return out;
    }

    // The same reading straight into the QVariant form, without StoreValue
    // in between (what StoreValue::toVariant() of value() gives).
    QVariant variant(int depth)
    {
        if (depth > kCodecMaxDepth)
            damaged();
        switch (byte()) {
        case CodecNull: return QVariant::fromValue(nullptr);
        case CodecFalse: return QVariant(false);
        case CodecTrue: return QVariant(true);
        case CodecInteger: return QVariant(qint64(fixed()));
        case CodecDouble: {
            const quint64 bits = fixed();
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            return QVariant(d);
        }
        case CodecString: return QVariant(utf8Text());
        case CodecTimestamp: {
            const Timestamp timestamp = Timestamp::fromMicrosecondsSinceEpoch(qint64(fixed()));
            if (!timestamp.isInRange())
                damaged();
            return QVariant::fromValue(timestamp);
        }
        case CodecBytes: return QVariant(blob());
        case CodecList: {
            const quint64 count = varint();
            if (count > quint64(m_size - m_pos))
                damaged();
            QVariantList list;
            list.reserve(qsizetype(count));
            for (quint64 i = 0; i < count; ++i)
                list.append(variant(depth + 1));
            return list;
        }
        case CodecMap: return variantMap(depth + 1);
        default: damaged();
        }
    }

    QVariantMap variantMap(int depth)
    {
        const quint64 count = varint();
        if (count > quint64(m_size - m_pos))
            damaged();
        // Keys are stored in QString order, so each one goes at the end; as in
        // map(), a repeated key keeps its first value.
        std::map<QString, QVariant> out;
        for (quint64 i = 0; i < count; ++i) {
            QString key = utf8Text();
            out.try_emplace(out.end(), std::move(key), variant(depth));
        }
        return QVariantMap(std::move(out));
    }

    // The walk of variant() without building anything: what fails here is
    // exactly what would fail decoding.
    void check(int depth)
    {
        if (depth > kCodecMaxDepth)
            damaged();
        switch (byte()) {
        case CodecNull:
        case CodecFalse:
        case CodecTrue: return;
        case CodecInteger:
        // The bits are stepped over without a look, since no 64-bit pattern is refused as an
        // integer or a double.
        case CodecDouble: fixed(); return;
        case CodecString:
        case CodecBytes: blobView(); return;
        case CodecTimestamp:
            if (!Timestamp::fromMicrosecondsSinceEpoch(qint64(fixed())).isInRange())
                damaged();
            return;
        case CodecList: {
            const quint64 count = varint();
            if (count > quint64(m_size - m_pos))
                damaged();
            for (quint64 i = 0; i < count; ++i)
                check(depth + 1);
            return;
        }
        case CodecMap: checkMap(depth + 1); return;
        default: damaged();
        }
    }

    void checkMap(int depth)
    {
        const quint64 count = varint();
        if (count > quint64(m_size - m_pos))
            damaged();
        for (quint64 i = 0; i < count; ++i) {
            blobView();
            check(depth);
        }
    }

    [[noreturn]] void damaged()
    {
        throw StoreError(StoreCode::DataLoss, QStringLiteral("A stored document is damaged and cannot be read"));
    }

private:
    // The view points into the input and copies nothing, so it is valid only as long as those
    // bytes are.
    QByteArrayView blobView()
    {
        const quint64 size = varint();
        if (size > quint64(m_size - m_pos))
            damaged();
        QByteArrayView out(m_data + m_pos, qsizetype(size));
        m_pos += qsizetype(size);
        return out;
    }

    // Documents of a collection repeat the same field names and many of the
    // same short values (kinds, states, owners): those come from a small
    // table, shared, instead of a new string each time.
    QString utf8Text()
    {
        const QByteArrayView bytes = blobView();
        if (bytes.size() > qsizetype(kCodecSharedTextBytes))
            return QString::fromUtf8(bytes);
        struct SharedText {
            // Texts that get here have at most 23 bytes, so 0xFF matches none of them and an
            // unused slot is filled first, even for the empty text.
            quint8 size = 0xFF; // none yet
            std::array<char, kCodecSharedTextBytes> utf8{};
            QString text;
        };
        // One table per thread, so no lock is needed. A text has one possible slot; two texts that
        // hash to the same slot replace each other, which costs a new string but not a wrong one,
        // as the bytes are compared.
        thread_local std::array<SharedText, kCodecSharedTexts> texts;
        SharedText &slot = texts[qHash(bytes) % kCodecSharedTexts];
        if (slot.size != bytes.size() || std::memcmp(slot.utf8.data(), bytes.data(), size_t(bytes.size())) != 0) {
            slot.size = quint8(bytes.size());
            std::memcpy(slot.utf8.data(), bytes.data(), size_t(bytes.size()));
            slot.text = QString::fromUtf8(bytes);
        }
        // Copies of a QString share their characters until one is changed, so refilling the slot
        // later leaves texts already handed out as they were.
        return slot.text;
    }

    void need(qsizetype n)
    {
        if (m_size - m_pos < n)
            damaged();
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

qint64 storedValueSize(const StoreValue &value);

// The length of the UTF-8 form, without making it.
qint64 utf8Length(QStringView text)
{
    // Goes by UTF-16 units: é adds 2 and € adds 3, while a surrogate pair adds 4 once, its second
    // half being skipped.
    qint64 total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            total += 1;
        else if (c < 0x800)
            total += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            total += 4, ++i;
        else
            total += 3;
    }
    return total;
}

// An entry counts its key's UTF-8 length plus 1, then its value: {n: 5} is 1 + 1 + 8 = 10. This is
// not the encoded length, where the tag makes that integer 9 bytes.
qint64 storedMapSize(const StoreValue::Map &map)
{
    qint64 total = 0;
    for (const auto &[key, element] : map)
        total += utf8Length(key) + 1 + storedValueSize(element);
    return total;
}

qint64 storedValueSize(const StoreValue &value)
{
    using Type = StoreValue::Type;
    switch (value.type()) {
    case Type::Null:
    case Type::Boolean: return 1;
    case Type::Integer:
    case Type::Double:
    case Type::Timestamp: return 8;
    case Type::String: return utf8Length(value.stringValue()) + 1;
    case Type::Bytes: return value.bytesValue().size();
    case Type::List: {
        // A list adds nothing of its own, so an empty one counts 0, as does an empty map.
        qint64 total = 0;
        for (const auto &element : value.listValue())
            total += storedValueSize(element);
        return total;
    }
    case Type::Map: return storedMapSize(value.mapValue());
    case Type::Sentinel: return 0;
    }
    return 0;
}

} // namespace

// An empty document becomes 01 00, and {n: 5} becomes 01, 01, 01 6E, 03, 05 and seven 00 bytes, 13
// in all. Fields go out in the map's key order, so the order in which they were set leaves no
// trace.
QByteArray ValueCodec::encodeDocument(const StoreValue::Map &fields)
{
    QByteArray out;
    out.append(kCodecFormat);
    codecAppendVarint(out, fields.size());
    for (const auto &[key, value] : fields) {
        codecAppendBlob(out, key.toUtf8());
        codecAppendValue(out, value);
    }
    return out;
}

StoreValue::Map ValueCodec::decodeDocument(const QByteArray &bytes)
{
    CodecReader reader(bytes);
    if (reader.byte() != kCodecFormat)
        reader.damaged();
    StoreValue::Map fields = reader.map(0);
    // Left-over bytes mean that a count or a length was wrong even though the fields could be
    // read, so they are not returned.
    if (!reader.atEnd())
        reader.damaged();
    return fields;
}

QVariantMap ValueCodec::decodeDocumentToVariant(QByteArrayView bytes)
{
    CodecReader reader(bytes);
    if (reader.byte() != kCodecFormat)
        reader.damaged();
    QVariantMap fields = reader.variantMap(0);
    if (!reader.atEnd())
        reader.damaged();
    return fields;
}

void ValueCodec::checkDocument(QByteArrayView bytes)
{
    CodecReader reader(bytes);
    if (reader.byte() != kCodecFormat)
        reader.damaged();
    reader.checkMap(0);
    if (!reader.atEnd())
        reader.damaged();
}

// Path a/b with {n: 5} counts 16 + 2 + 2 for the name, 10 for the fields and 32 on top, 62 in all.
// The slashes are not counted themselves; each segment adds 1 instead.
qint64 ValueCodec::documentSize(const QString &documentPath, const StoreValue::Map &fields)
{
    qint64 nameSize = 16;
    for (const QString &segment : documentPath.split(QLatin1Char('/')))
        nameSize += utf8Length(segment) + 1;
    return nameSize + storedMapSize(fields) + 32;
}

} // namespace orvane
