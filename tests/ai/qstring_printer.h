#pragma once

#include <QString>

#include <ostream>

// Shows QString values as text in assertion messages of this test program.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
