#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace orvane {

// Write sentinels: values that stand in a written map for an operation the
// store carries out when the write is committed. They travel in a QVariant
// (QVariant::fromValue(FieldValue), or implicitly: map["n"] = FieldValue::increment(1)).
//
// - serverTimestamp: the commit time of the write.
// - increment: adds to the stored number; integer plus integer stays an
//   integer (saturating at the 64-bit limits), anything with a real gives a
//   real; a field that is missing or not a number becomes the operand.
// - arrayUnion: appends each element not already present; a field that is not
//   a list becomes the list of the (distinct) elements.
// - arrayRemove: removes every occurrence of each element; a field that is not
//   a list becomes an empty list.
// - deleteField: removes the field (update and merging set only).
class FieldValue {
public:
    enum class Kind { ServerTimestamp, Increment, ArrayUnion, ArrayRemove, Delete };

    FieldValue() = default;

    static FieldValue serverTimestamp() { return FieldValue(Kind::ServerTimestamp, {}, {}); }
    static FieldValue increment(int amount) { return increment(qint64(amount)); }
    static FieldValue increment(qint64 amount) { return FieldValue(Kind::Increment, QVariant(amount), {}); }
    static FieldValue increment(double amount) { return FieldValue(Kind::Increment, QVariant(amount), {}); }
    static FieldValue arrayUnion(const QVariantList &elements) { return FieldValue(Kind::ArrayUnion, {}, elements); }
    static FieldValue arrayRemove(const QVariantList &elements) { return FieldValue(Kind::ArrayRemove, {}, elements); }
    static FieldValue deleteField() { return FieldValue(Kind::Delete, {}, {}); }

    Kind kind() const { return m_kind; }
    // The amount of an increment.
    const QVariant &operand() const { return m_operand; }
    // The elements of an array union or removal.
    const QVariantList &elements() const { return m_elements; }

    // "serverTimestamp()", "increment(2)", ... for error messages.
    QString describe() const;

    operator QVariant() const { return QVariant::fromValue(*this); }

    friend bool operator==(const FieldValue &a, const FieldValue &b)
    {
        return a.m_kind == b.m_kind && a.m_operand == b.m_operand && a.m_elements == b.m_elements;
    }

private:
    FieldValue(Kind kind, QVariant operand, QVariantList elements)
        : m_kind(kind), m_operand(std::move(operand)), m_elements(std::move(elements))
    {
    }

    Kind m_kind = Kind::ServerTimestamp;
    QVariant m_operand;
    QVariantList m_elements;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::FieldValue)
