/*
 * Registers itself as the handler of the pointer-capture channel for its lifetime, so a test can
 * read back which calls were made and with what arguments.
 */
#pragma once

#include "app/ide/workbench/ide_split_pointer_capture_helper.h"
#include "app/platform/method_channel_registry.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// Stands in for the host on the pointer-capture channel: records every call
// and, like the real host, answers none of them.
struct PointerCaptureRecorder {
    struct Call {
        QString method;
        QVariantMap arguments;
    };

    PointerCaptureRecorder()
    {
        // The handler keeps a pointer to this object, so the recorder must not be moved or copied
        // while installed. It reads answer at each call, so a test may change the reply midway.
        orvane::MethodChannelRegistry::instance().setHandler(
            QString::fromLatin1(orvane::IdeSplitPointerCaptureHelper::kChannel),
            [this](const QString &method, const QVariant &arguments) {
                calls.append({method, arguments.toMap()});
                return answer;
            });
    }
    ~PointerCaptureRecorder()
    {
        orvane::MethodChannelRegistry::instance().setHandler(
            QString::fromLatin1(orvane::IdeSplitPointerCaptureHelper::kChannel), {});
    }

    QList<Call> callsOf(const QString &method, int id) const
    {
        QList<Call> out;
        for (const Call &c : calls) {
            // A call without an "id" reads as 0, so asking for id 0 finds those calls too.
            if (c.method == method && c.arguments.value(QStringLiteral("id")).toInt() == id)
                out.append(c);
        }
        return out;
    }

    QList<Call> calls;
    orvane::MethodResult answer = orvane::MethodResult::notImplemented();
};
