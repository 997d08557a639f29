#pragma once

#include "app/core/clock.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/remote/crud_firestore.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {

// A store in front of the in-memory one that lets a test see and bend what
// reaches it: it records queries and committed writes, can hold commits back
// on the clock, and can accept deletes without carrying them out (as a store
// does when something puts the documents straight back).
class ScriptedDocumentStore final : public DocumentStore {
public:
    explicit ScriptedDocumentStore(std::shared_ptr<EmbeddedDocumentStore> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<DocumentSnapshot> get(QString documentPath, ReadSource source) override
    {
        return m_inner->get(documentPath, source);
    }
    QCoro::Task<QuerySnapshot> get(Query query, ReadSource source) override
    {
        queries.push_back(query);
        return m_inner->get(query, source);
    }
    QCoro::Task<void> commit(WriteBatch batch) override
    {
        if (commitDelayMs > 0)
            co_await Clock::delay(commitDelayMs);
        bool onlyDeletes = true;
        for (const DocumentWrite &write : batch.writes()) {
            onlyDeletes = onlyDeletes && write.kind == DocumentWrite::Kind::Delete;
            committed << write.path;
        }
        if (ignoreDeletes && onlyDeletes)
            co_return;
        co_await m_inner->commit(std::move(batch));
    }
    Subscription listenDocument(const QString &documentPath, DocumentListener onNext,
                                StoreErrorListener onError) override
    {
        return m_inner->listenDocument(documentPath, std::move(onNext), std::move(onError));
    }
    Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError) override
    {
        return m_inner->listenQuery(query, std::move(onNext), std::move(onError));
    }

    std::vector<Query> queries;
    QStringList committed; // paths of the committed writes, in order
    qint64 commitDelayMs = 0;
    bool ignoreDeletes = false;

protected:
    std::shared_ptr<Transaction> beginTransaction() override
    {
        throw StoreError(StoreCode::Unimplemented, QStringLiteral("no transactions in the scripted store"));
    }

private:
    std::shared_ptr<EmbeddedDocumentStore> m_inner;
};

// The wrapper over a fresh in-memory store, on the fake clock.
class CrudTestBase : public ::testing::Test {
protected:
    CrudTestBase() { CRUDFirestore::instance().resetForTest(); }
    ~CrudTestBase() override { CRUDFirestore::instance().resetForTest(); }

    CRUDFirestore &crud() { return CRUDFirestore::instance(); }
    EmbeddedDocumentStore &store() { return fixture.store(); }

    // Puts the scripted store in front of the in-memory one.
    std::shared_ptr<ScriptedDocumentStore> script()
    {
        auto scripted = std::make_shared<ScriptedDocumentStore>(fixture.shared());
        BackendApp::installDocumentStore(scripted);
        return scripted;
    }

    QStringList idsIn(const QString &collectionPath)
    {
        QStringList ids;
        for (const DocumentSnapshot &doc : runTask(store().get(Query(collectionPath))).docs)
            ids << doc.id;
        return ids;
    }

    QStringList crudLines() const
    {
        QStringList lines;
        for (const QString &line : logs.lines()) {
            if (line.startsWith(QStringLiteral("CRUDFirestore.")))
                lines << line;
        }
        return lines;
    }

    FakeClock clock;
    LogCapture logs;
    StoreFixture fixture;
};

inline QStringList uidsOf(const QList<QVariantMap> &docs)
{
    QStringList ids;
    for (const QVariantMap &doc : docs)
        ids << doc.value(QStringLiteral("uid")).toString();
    return ids;
}

} // namespace orvane::test
