#pragma once

#include "app/project/project_model.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

namespace orvane {

class OrvaneToolbarSegmentButton;

// Firebase in the top bar: "Open Firebase console" when the project is
// linked or known to be connected, "Connect Firebase" otherwise. It asks
// once per project whether the project is connected and forgets the answer
// when the link goes away elsewhere.
class IdeModeBarFirebaseButton : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb firebaseColor = 0xFFFBB03A;

    IdeModeBarFirebaseButton(ProjectModel project, bool compact, QWidget *parent = nullptr);

    bool connected() const { return m_connected; }
    bool shownConnected() const;
    OrvaneToolbarSegmentButton *button() const { return m_button; }
    // How many times it asked whether the project is connected.
    int queries() const { return m_queries; }

private:
    static QCoro::Task<void> askConnected(QPointer<IdeModeBarFirebaseButton> self, QString projectId);
    static QCoro::Task<void> tap(QPointer<IdeModeBarFirebaseButton> self);
    void followLink();
    void rebuild();

    ProjectModel m_project;
    bool m_compact;
    bool m_connected = false;
    bool m_wasLinked = false;
    int m_queries = 0;
    OrvaneToolbarSegmentButton *m_button = nullptr;
};

} // namespace orvane
