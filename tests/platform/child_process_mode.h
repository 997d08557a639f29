#pragma once

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace orvane::test {

// Lets a test program start a copy of itself as a child that does one thing:
// when `variable` is set, `body` runs before main() under an application
// object of its own, and its result is the child's exit code. Use it in the
// initialiser of a namespace-scope constant.
inline bool runAsChildWhenAsked(const char *variable, int (*body)(const QByteArray &value))
{
    const QByteArray value = qgetenv(variable);
    if (value.isEmpty())
        return false;
    int argc = 1;
    char name[] = "child";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const int code = body(value);
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace orvane::test
