#include "app/core/log.h"
#include "app/core/log_masking.h"
#include "tests/fixtures/log_capture.h"

#include <QLoggingCategory>
#include <QMutex>

#include <gtest/gtest.h>

#include <thread>

using namespace orvane;
using namespace orvane::test;

namespace {

// Stands for what writes the log file in the program (Qt's own handler):
// every message of every category that reaches it.
struct LogFileStandIn {
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &written()
    {
        static QStringList lines;
        return lines;
    }
    static void write(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        written() << message;
    }
};

Q_LOGGING_CATEGORY(logMaskingTestCategory, "orvane.test.masking")

} // namespace

TEST(LogMaskingTest, CredentialsWrittenThroughLogAndQtMessagesReachTheLogFileMasked)
{
    LogFileStandIn::written().clear();
    const QtMessageHandler before = qInstallMessageHandler(&LogFileStandIn::write);
    {
        LogCapture capture;
        // log() masks its lines even where nothing else is installed.
        log(QStringLiteral("refresh https://h.example/x?sessionToken=st-91"));
        EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("refresh https://h.example/x?sessionToken=REDACTED")});

        // As start-up does it; a second call must not chain the masking to
        // itself.
        installLogMasking();
        installLogMasking();
        log(QStringLiteral("clone https://ann:pw-log-1@git.example/r.git"));
        qWarning().noquote() << "retry with Authorization: Bearer eyJ.warn.2";
        qDebug() << "args" << QStringList{QStringLiteral("--password"), QStringLiteral("hunter-debug-3")};
        qCWarning(logMaskingTestCategory).noquote() << R"({"body":"{\"api_key\":\"k-category-4\"}"})";
        std::thread([] { qInfo().noquote() << "worker: client_secret=s-thread-5"; }).join();

        const QStringList written = [] {
            QMutexLocker lock(&LogFileStandIn::mutex());
            return LogFileStandIn::written();
        }();
        ASSERT_EQ(written.size(), 6);
        for (const QString secret : {"st-91", "pw-log-1", "eyJ.warn.2", "hunter-debug-3", "k-category-4", "s-thread-5"}) {
            EXPECT_FALSE(written.join(u'\n').contains(secret)) << secret.toStdString();
            EXPECT_FALSE(capture.lines().join(u'\n').contains(secret)) << secret.toStdString();
        }
        EXPECT_EQ(written.at(1), QStringLiteral("clone https://ann:REDACTED@git.example/r.git"));
        EXPECT_EQ(written.at(2), QStringLiteral("retry with Authorization: Bearer REDACTED"));
        EXPECT_EQ(written.at(3), QStringLiteral(R"(args QList("--password", "REDACTED"))"));
        EXPECT_EQ(written.at(4), QStringLiteral(R"({"body":"{\"api_key\":\"REDACTED\"}"})"));
        EXPECT_EQ(written.at(5), QStringLiteral("worker: client_secret=REDACTED"));
        EXPECT_EQ(capture.lines().last(), written.at(1));
        // Lines without a credential pass unchanged.
        qWarning().noquote() << "Services.downloadFile socket: page=2&status=open";
        EXPECT_EQ(LogFileStandIn::written().last(), QStringLiteral("Services.downloadFile socket: page=2&status=open"));
    }
    // The capture put back the handler it found, which drops the masking.
    qInstallMessageHandler(before);
}
