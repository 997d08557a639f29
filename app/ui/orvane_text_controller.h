#pragma once

#include "app/ui/styled_text_span.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <functional>

class QWidget;

namespace orvane {

// A selection as base and extent offsets; negative offsets mean "no
// selection" (the state after the text was set from code).
struct TextSelection {
    int baseOffset = -1;
    int extentOffset = -1;

    static TextSelection collapsed(int offset) { return TextSelection{offset, offset}; }
    int start() const { return std::min(baseOffset, extentOffset); }
    int end() const { return std::max(baseOffset, extentOffset); }
    bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }
    bool isCollapsed() const { return baseOffset == extentOffset; }
    bool operator==(const TextSelection &o) const = default;
};

struct TextRange {
    int start = -1;
    int end = -1;
    bool operator==(const TextRange &o) const = default;
};

struct TextEditingValue {
    QString text;
    TextSelection selection;
    TextRange composing;
    bool operator==(const TextEditingValue &o) const = default;
};

// Sees every edit of a field (old and new value) and answers the value to
// keep; answering the old value rejects the edit.
using TextInputFormatter = std::function<TextEditingValue(const TextEditingValue &oldValue,
                                                          const TextEditingValue &newValue)>;

// The text and selection of a field, owned by the field's owner; the field
// follows it and writes the user's edits back into it.
class OrvaneTextController : public QObject {
    Q_OBJECT
public:
    explicit OrvaneTextController(const QString &text = QString(), QObject *parent = nullptr);

    const TextEditingValue &value() const { return m_value; }
    // Every change of the value passes here, so a controller can normalise
    // what it is given (setText and setSelection included).
    virtual void setValue(const TextEditingValue &value);

    QString text() const { return m_value.text; }
    // Replaces the text; the selection becomes invalid and composing is cleared.
    void setText(const QString &text);
    TextSelection selection() const { return m_value.selection; }
    void setSelection(const TextSelection &selection);
    void clear() { setValue(TextEditingValue{}); }

    // The runs the field draws over its text, styled against `base`; empty
    // means plain text. `context` is the field, for sizes that follow its
    // window.
    virtual StyledTextSpans buildTextSpan(const QWidget *context, const SpanStyle &base, bool withComposing) const
    {
        return {};
    }

Q_SIGNALS:
    void changed();

private:
    TextEditingValue m_value;
};

} // namespace orvane
