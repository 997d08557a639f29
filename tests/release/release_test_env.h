#pragma once

#include "app/core/release_signature.h"

#include "tests/fixtures/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orvane::test {

// A checkout of this program's sources as the release tool sees it, in a
// temporary folder, with an application-data folder of its own and a signing
// key file only its owner can read.
struct ReleaseCheckout {
    QTemporaryDir root;
    QString checkout = root.filePath(QStringLiteral("checkout"));
    QString appData = root.filePath(QStringLiteral("data"));
    QString keyFile = root.filePath(QStringLiteral("release.key"));
    ReleaseSignature::KeyPair keys = ReleaseSignature::generateKeyPair();
    ScopedEnv dataHome{"XDG_DATA_HOME", appData.toUtf8()};
    ScopedEnv keyVariable{"ORVANE_RELEASE_SIGNING_KEY_FILE", keyFile.toUtf8()};

    ReleaseCheckout(const QByteArray &manifest =
                        "cmake_minimum_required(VERSION 3.25)\n# project(Other)\nproject(OrvaneVivodur VERSION 2.0.0 "
                        "LANGUAGES CXX)\n")
    {
        QDir().mkpath(checkout + QStringLiteral("/scripts/release"));
        write(QStringLiteral("CMakeLists.txt"), manifest);
        QFile key(keyFile);
        key.open(QIODevice::WriteOnly);
        key.write(keys.secretKey.toBase64());
        key.close();
        key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        QFile file(QDir(checkout).filePath(relative));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    // The build script: `body` runs with the named options as shell
    // variables (checkout, staging, output, version, status, logfile) and the
    // whole argument list as all_args.
    void script(const QByteArray &body) const
    {
        write(QStringLiteral("scripts/release/build_linux_release.sh"),
              QByteArray("#!/bin/bash\n"
                         "all_args=(\"$@\")\n"
                         "while [[ $# -gt 0 ]]; do case \"$1\" in\n"
                         "  --checkout) checkout=\"$2\";; --staging) staging=\"$2\";; --output) output=\"$2\";;\n"
                         "  --version) version=\"$2\";; --status) status=\"$2\";; --log) logfile=\"$2\";;\n"
                         "esac; shift 2; done\n") +
                  body);
    }

    QString path(const QString &relative) const { return QDir(checkout).filePath(relative); }
};

} // namespace orvane::test
