#pragma once

#include "app/core/async.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <memory>

namespace orvane {

// Two process-wide registries of the UI thread: the operations running per
// key, so that callers asking under one key share one run (one setup dialog
// per project), and the questions each chat has been offered, so that a
// question the cloud tools return again in a later turn is not asked twice.
class FirebaseAgentPromptGateHelper {
public:
    // "firebase_connect:" + the project id, trimmed.
    static QString connectKey(const QString &projectId);
    // Chat id and question id, each trimmed, joined by "|".
    static QString questionKey(const QString &chatId, const QString &questionId);
    // False for a blank chat or question id, or a question the chat was offered before.
    static bool markQuestionShown(const QString &chatId, const QString &questionId);

    // Joins the operation running under `key`, or calls `start` and runs
    // its task under the key; every caller gets the same result or error.
    // The key is released when that run ends, unless another run holds it.
    template<typename T, typename Start>
    static QCoro::Task<T> joinOrStart(const QString &key, Start start)
    {
        auto &running = registry<T>();
        if (const auto found = running.constFind(key); found != running.constEnd()) {
            std::shared_ptr<SharedOperation<T>> joined = found.value();
            return joined->run(std::move(start));
        }
        auto operation = std::make_shared<SharedOperation<T>>();
        running.insert(key, operation);
        std::weak_ptr<SharedOperation<T>> mine = operation;
        return operation->run([key, mine, start = std::move(start)]() mutable {
            return releasing<T>(key, mine, start());
        });
    }

private:
    template<typename T>
    static QHash<QString, std::shared_ptr<SharedOperation<T>>> &registry()
    {
        static QHash<QString, std::shared_ptr<SharedOperation<T>>> running;
        return running;
    }

    template<typename T>
    static void release(const QString &key, const std::weak_ptr<SharedOperation<T>> &mine)
    {
        auto &running = registry<T>();
        const auto found = running.constFind(key);
        if (found != running.constEnd() && found.value() == mine.lock())
            running.remove(key);
    }

    template<typename T>
    static QCoro::Task<T> releasing(QString key, std::weak_ptr<SharedOperation<T>> mine, QCoro::Task<T> task)
    {
        try {
            T value = co_await std::move(task);
            release<T>(key, mine);
            co_return value;
        } catch (...) {
            release<T>(key, mine);
            throw;
        }
    }
};

} // namespace orvane
