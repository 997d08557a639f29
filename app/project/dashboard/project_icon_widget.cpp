/*
 * Finds a project's icon file in the background and paints it as a rounded square, with a
 * placeholder child shown whenever no decoded image is held. Construction and setProject both go
 * through refreshLookup, which starts a search only for a changed key. The search result passes to
 * applyPath, which decodes it, and paintEvent then draws the stored image. m_generation ties the
 * steps together: only the newest search may change what is shown.
 */
#include "app/project/dashboard/project_icon_widget.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/ui/orvane_logo_placeholder.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Signed out, no provider and an empty uid all give nullopt, so they share one lookup key.
std::optional<QString> projectIconSignedInUid()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
        return std::nullopt;
    return user->userProvider->uid;
}

// Decodes at most `side` pixels on the shorter edge, so the cover fit never
// upscales and a huge file never decodes at full size.
QImage decodeProjectIcon(const QString &path, int side)
{
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        const double scale = double(side) / std::min(full.width(), full.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(full.width() * scale))),
                                   std::max(1, int(std::lround(full.height() * scale)))));
    } else {
        reader.setScaledSize(QSize(side, side));
    }
    // An unreadable file gives a null image, which the widget treats as having no icon.
    return reader.read();
}

} // namespace

ProjectIconWidget::ProjectIconWidget(const ProjectModel &project, double size, QWidget *parent)
    : QWidget(parent), m_project(project), m_size(size),
      m_placeholder(new OrvaneLogoPlaceholder(size, 0.22 * size, OrvaneLogoPlaceholder::defaultAssetPath(), this))
{
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refreshLookup();
}

QSize ProjectIconWidget::sizeHint() const { return QSize(int(std::ceil(m_size)), int(std::ceil(m_size))); }

// A missing path or user becomes an empty part, so project p1 of type t with neither gives
// "p1||t|".
QString ProjectIconWidget::lookupKey(const ProjectModel &project, const std::optional<QString> &userUid)
{
    return QStringList{project.uid, project.localDiskPath.value_or(QString()), project.typeId,
                       userUid.value_or(QString())}
        .join(QLatin1Char('|'));
}

// Twice the widget size, kept within 40 to 256: 64 gives 128, 16 gives 40 and 200 gives 256.
int ProjectIconWidget::decodeSize(double size) { return std::clamp(int(std::lround(2.0 * size)), 40, 256); }

void ProjectIconWidget::setProject(const ProjectModel &project)
{
    m_project = project;
    refreshLookup();
}

void ProjectIconWidget::refreshLookup()
{
    const QString key = lookupKey(m_project, projectIconSignedInUid());
    if (m_key && *m_key == key)
        return;
    // Stored before the search ends, so a failed search is not repeated until the key changes. The
    // previous icon stays up meanwhile.
    m_key = key;
    ++m_generation;
    ++m_lookupsStarted;
    m_running = true;
    spawn(_lookup(m_generation, m_project), QStringLiteral("ProjectIconWidget.lookup"));
}

QCoro::Task<std::optional<QString>> ProjectIconWidget::resolveIconPath(ProjectModel project)
{
    const DashboardHooks &hooks = DashboardHooks::installed();
    const QString local = project.localDiskPath.value_or(QString()).trimmed();
    if (!local.isEmpty() && !CloudWorkspaceHelper::isVirtualRoot(local) && hooks.resolveAppIconPathInRoot) {
        auto inRoot = hooks.resolveAppIconPathInRoot(local, project.typeId);
        // An exception here also skips the managed copy and ends in the catch of _lookup.
        std::optional<QString> found = co_await std::move(inRoot);
        if (found)
            co_return found;
    }
    if (!hooks.resolveAppIconPathForProject)
        co_return std::nullopt;
    auto managed = hooks.resolveAppIconPathForProject(project.uid, project.typeId);
    std::optional<QString> found = co_await std::move(managed);
    co_return found;
}

QCoro::Task<void> ProjectIconWidget::_lookup(quint64 generation, ProjectModel project)
{
    // The widget can be destroyed while the search is suspended, so self must be tested before any
    // member is read.
    QPointer<ProjectIconWidget> self(this);
    std::optional<QString> path;
    try {
        auto lookup = resolveIconPath(project);
        path = co_await std::move(lookup);
    } catch (...) {
        // A failed search shows the placeholder; nothing is reported.
        path.reset();
    }
    // An outdated search leaves m_running alone, because the newer one still needs it set.
    if (!self || generation != m_generation)
        co_return;
    m_running = false;
    applyPath(path);
}

void ProjectIconWidget::applyPath(const std::optional<QString> &path)
{
    m_path = path;
    // If decoding fails, m_path keeps the path although the placeholder is shown.
    m_image = path ? decodeProjectIcon(*path, decodeSize(m_size)) : QImage();
    m_placeholder->setVisible(m_image.isNull());
    update();
}

void ProjectIconWidget::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(box, 0.22 * m_size, 0.22 * m_size);
    painter.setClipPath(clip);
    // Cover: the shorter edge fills the square, the longer one is cut.
    const double scale = m_size / std::min(m_image.width(), m_image.height());
    const QSizeF drawn(m_image.width() * scale, m_image.height() * scale);
    // A 256x128 image in a 64 square is drawn at 128x64 from x = -32, losing 32 on each side to
    // the clip.
    const QRectF target((m_size - drawn.width()) / 2, (m_size - drawn.height()) / 2, drawn.width(), drawn.height());
    painter.drawImage(target, m_image);
}

} // namespace orvane
