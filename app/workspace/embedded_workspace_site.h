#pragma once

#include <QObject>
#include <QString>

namespace orvane {

class LoopbackHttpServer;
struct LoopbackHttpRequest;
class LoopbackResponder;

// A built web site of a project served to the preview view on 127.0.0.1.
// Every address starts with a random 128-bit segment, so other programs of
// the machine cannot guess it; only GET and HEAD are answered, files only
// (no listings), never ".git", and nothing outside the site's folder, links
// included.
class EmbeddedWorkspaceSite : public QObject {
    Q_OBJECT
public:
    explicit EmbeddedWorkspaceSite(QString rootFolder, QObject *parent = nullptr);
    ~EmbeddedWorkspaceSite() override;

    // Listens on a free port; false when nothing could be bound.
    bool start();
    void stop();
    // "http://127.0.0.1:<port>/<token>/"; empty while not serving.
    QString address() const;

private:
    void handle(const LoopbackHttpRequest &request, LoopbackResponder responder) const;

    QString m_root;
    QString m_token;
    LoopbackHttpServer *m_server = nullptr;
};

} // namespace orvane
