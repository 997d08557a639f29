#pragma once

#include <QString>

namespace orvane {

// The 1-based line of offsets visited in rising order, counting each line feed
// once however many matches a text has. An offset below the last one starts
// the count again.
class TextLineCounter {
public:
    explicit TextLineCounter(const QString &text) : text_(text) {}

    qint64 lineAt(qsizetype offset)
    {
        offset = qBound<qsizetype>(0, offset, text_.size());
        if (offset < offset_) {
            offset_ = 0;
            line_ = 1;
        }
        for (; offset_ < offset; ++offset_) {
            if (text_.at(offset_) == QLatin1Char('\n'))
                ++line_;
        }
        return line_;
    }

private:
    const QString &text_;
    qsizetype offset_ = 0;
    qint64 line_ = 1;
};

} // namespace orvane
