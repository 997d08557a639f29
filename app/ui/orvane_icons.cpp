/*
 * Turns icon names into single characters of an icon font and draws them as text. A name goes
 * through one lookup, first as written and then without a style suffix, and a code of 0 stands for
 * no such icon throughout. Painting checks that code first, then draws the character centred in a
 * box; the pixmap form paints the same way onto a transparent image sized for the given pixel
 * ratio. The table is built on first use and does not change after that, so lookups share it
 * without copying.
 */
#include "app/ui/orvane_icons.h"

#include "app/ui/theme_values.h"

#include <QHash>
#include <QPainter>

namespace orvane {
namespace {

const QHash<QString, char16_t> &iconCodepoints()
{
    // Built on the first call and handed out by reference for the rest of the run. Each code must
    // fit in 16 bits, as the value becomes one QChar, and must not be 0, which means a missing
    // icon to the callers. Names are matched by exact case. A name entered twice keeps one entry,
    // with the later code replacing the earlier, so search the whole table, not just one group,
    // before adding an icon.
    static const QHash<QString, char16_t> table{
        // Account screens.
        {QStringLiteral("g_mobiledata"), 0xf010}, {QStringLiteral("apple"), 0xea80},
        {QStringLiteral("devices"), 0xe1b1},      {QStringLiteral("block"), 0xe14b},
        {QStringLiteral("refresh"), 0xe5d5},      {QStringLiteral("person_outline"), 0xe7ff},
        {QStringLiteral("description"), 0xe873},  {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("privacy_tip"), 0xf0dc},  {QStringLiteral("logout"), 0xe9ba},
        {QStringLiteral("person_off"), 0xe510},   {QStringLiteral("folder"), 0xe2c7},
        {QStringLiteral("cloud"), 0xe2bd},        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("check_circle"), 0xe86c}, {QStringLiteral("arrow_drop_down"), 0xe5c5},
        {QStringLiteral("arrow_drop_up"), 0xe5c7},
        // The support desk.
        {QStringLiteral("inbox"), 0xe156}, {QStringLiteral("emoji_people"), 0xea1d},
        {QStringLiteral("workspace_premium"), 0xe7af},
        // The staff release tool and the release notes.
        {QStringLiteral("celebration"), 0xea65}, {QStringLiteral("cloud_upload"), 0xe2c3},
        {QStringLiteral("laptop_mac"), 0xe320}, {QStringLiteral("desktop_windows"), 0xe30c},
        {QStringLiteral("tablet_mac"), 0xe331}, {QStringLiteral("phone_iphone"), 0xe325},
        {QStringLiteral("laptop"), 0xe31e}, {QStringLiteral("dns"), 0xe875},
        {QStringLiteral("chevron_right"), 0xe5cc}, {QStringLiteral("group"), 0xe7ef},
        {QStringLiteral("person"), 0xe7fd}, {QStringLiteral("schedule_send"), 0xea0a},
        {QStringLiteral("file_download"), 0xe2c4}, {QStringLiteral("radio_button_checked"), 0xe837},
        {QStringLiteral("radio_button_unchecked"), 0xe836},
        {QStringLiteral("add"), 0xe145},          {QStringLiteral("architecture"), 0xea3b},
        {QStringLiteral("arrow_back"), 0xe5c4},   {QStringLiteral("arrow_downward"), 0xe5db},
        {QStringLiteral("check"), 0xe5ca},        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("content_copy"), 0xe14d}, {QStringLiteral("content_cut"), 0xe14e},
        {QStringLiteral("content_paste"), 0xe14f}, {QStringLiteral("delete_outline"), 0xe92e},
        {QStringLiteral("edit"), 0xe3c9},         {QStringLiteral("expand_less"), 0xe5ce},
        {QStringLiteral("expand_more"), 0xe5cf},  {QStringLiteral("help_outline"), 0xe8fd},
        {QStringLiteral("info_outline"), 0xe88f}, {QStringLiteral("keyboard_arrow_down"), 0xe313},
        {QStringLiteral("more_horiz"), 0xe5d3},   {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("select_all"), 0xe162},   {QStringLiteral("warning_amber"), 0xf083},
        {QStringLiteral("wifi_off"), 0xe648},     {QStringLiteral("explore"), 0xe87a},
        {QStringLiteral("system_update_alt"), 0xe8d7}, {QStringLiteral("error_outline"), 0xe001},
        // Version history.
        {QStringLiteral("cloud_off"), 0xe2c1},    {QStringLiteral("cloud_done"), 0xe2bf},
        {QStringLiteral("save"), 0xe161},         {QStringLiteral("sync"), 0xe627},
        {QStringLiteral("undo"), 0xe166},         {QStringLiteral("history"), 0xe889},         {QStringLiteral("layers"), 0xe53b},
        {QStringLiteral("call_split"), 0xe0b6},   {QStringLiteral("merge_type"), 0xe252},
        {QStringLiteral("delete"), 0xe872},       {QStringLiteral("arrow_upward"), 0xe5d8},
        {QStringLiteral("auto_awesome"), 0xe65f}, {QStringLiteral("local_fire_department"), 0xef55},
        // Dashboard, settings, team and machines.
        {QStringLiteral("notifications_none"), 0xe7f5}, {QStringLiteral("people_outline"), 0xe7fc},
        {QStringLiteral("handshake"), 0xebcb},          {QStringLiteral("support_agent"), 0xf0e2},
        {QStringLiteral("settings"), 0xe8b8},           {QStringLiteral("search_off"), 0xea76},
        {QStringLiteral("chat_bubble_outline"), 0xe0cb}, {QStringLiteral("mail_outline"), 0xe0e1},
        {QStringLiteral("send"), 0xe163},               {QStringLiteral("swap_horiz"), 0xe8d4},
        {QStringLiteral("computer"), 0xe30a},           {QStringLiteral("memory"), 0xe322},
        {QStringLiteral("hourglass_empty"), 0xe88b},   {QStringLiteral("construction"), 0xea3c},
        {QStringLiteral("shield"), 0xe9e0},            {QStringLiteral("visibility"), 0xe8f4},
        // Support.
        {QStringLiteral("forum"), 0xe0bf}, {QStringLiteral("headset_mic"), 0xe311},
        // Composer chips and the slash menu.
        {QStringLiteral("inventory_2"), 0xe1a1},  {QStringLiteral("folder_special"), 0xe617},
        {QStringLiteral("terminal"), 0xeb8e},     {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("folder_copy"), 0xebbd},  {QStringLiteral("push_pin"), 0xf10d},
        {QStringLiteral("rule_folder"), 0xf1c9},  {QStringLiteral("alternate_email"), 0xe0e6},
        {QStringLiteral("checklist"), 0xe6b1},    {QStringLiteral("notes"), 0xe26c},
        {QStringLiteral("tab"), 0xe8d8},          {QStringLiteral("web"), 0xe051},
        // The composer bar, its toolbar, menus, queue and attachment preview.
        {QStringLiteral("all_inclusive"), 0xeb3d}, {QStringLiteral("bug_report"), 0xe868},
        {QStringLiteral("hub"), 0xe9f4},           {QStringLiteral("toggle_on"), 0xe9f6},
        {QStringLiteral("toggle_off"), 0xe9f5},    {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("attach_file"), 0xe226},   {QStringLiteral("auto_fix_high"), 0xe663},
        {QStringLiteral("broken_image"), 0xe3ad},  {QStringLiteral("drag_indicator"), 0xe945},
        {QStringLiteral("image"), 0xe3f4},         {QStringLiteral("near_me"), 0xe569},
        {QStringLiteral("unfold_more"), 0xe5d7},   {QStringLiteral("video_camera_back"), 0xf07f},
        {QStringLiteral("videocam"), 0xe04b},      {QStringLiteral("chevron_left"), 0xe5cb},
        {QStringLiteral("bolt"), 0xea0b},          {QStringLiteral("psychology"), 0xea4a},
        // The feedback board: the feature chip and the vote arrows.
        {QStringLiteral("lightbulb_outline"), 0xe90f}, {QStringLiteral("keyboard_arrow_up"), 0xe316},
        // The chat panel: history rows, reply actions, feedback and prompt chips.
        {QStringLiteral("star"), 0xe838},          {QStringLiteral("star_border"), 0xe83a},
        {QStringLiteral("play_arrow"), 0xe037},    {QStringLiteral("play_circle_outline"), 0xe039},
        {QStringLiteral("stop"), 0xe047},
        {QStringLiteral("visibility_off"), 0xe8f5}, {QStringLiteral("thumb_up"), 0xe8dc},
        {QStringLiteral("thumb_down"), 0xe8db},    {QStringLiteral("insert_drive_file"), 0xe24d},
        {QStringLiteral("dashboard_customize"), 0xe99b},
        // Settings sections and the session's top bar.
        {QStringLiteral("code"), 0xe86f},          {QStringLiteral("smart_toy"), 0xf06c},
        {QStringLiteral("rocket_launch"), 0xeb9b}, {QStringLiteral("toll"), 0xe8e0},
        {QStringLiteral("palette"), 0xe40a},       {QStringLiteral("keyboard"), 0xe312},
        {QStringLiteral("view_column"), 0xe8ec},   {QStringLiteral("extension"), 0xe87b},
        // Skill guidance: the chip and the upload zone.
        {QStringLiteral("auto_stories"), 0xe666},  {QStringLiteral("add_circle_outline"), 0xe148},
        {QStringLiteral("download"), 0xf090},
        // The editor's header, the review bar, docs, reports and audio.
        {QStringLiteral("drive_folder_upload"), 0xe9a3}, {QStringLiteral("difference"), 0xeb7d},
        {QStringLiteral("edit_note"), 0xe745},           {QStringLiteral("account_tree"), 0xe97a},
        {QStringLiteral("assessment"), 0xe85c},          {QStringLiteral("audiotrack"), 0xe3a1},
        {QStringLiteral("pause"), 0xe034},               {QStringLiteral("image_not_supported"), 0xf116},
        // A diagram's zoom buttons.
        {QStringLiteral("zoom_in"), 0xe8ff},             {QStringLiteral("zoom_out"), 0xe900},
        // The composer: the prompt queue and the slash menu's fallback.
        {QStringLiteral("queue"), 0xe03c},               {QStringLiteral("tag"), 0xe9ef},
        // The Publish view: its pages, domain actions and store platforms.
        {QStringLiteral("public"), 0xe80b},              {QStringLiteral("storefront"), 0xea12},
        {QStringLiteral("link"), 0xe157},                {QStringLiteral("link_off"), 0xe16f},
        {QStringLiteral("payments"), 0xef63},            {QStringLiteral("android"), 0xe859},
        {QStringLiteral("key"), 0xe73c},
        {QStringLiteral("remove"), 0xe15b},
        // The billing pages: the wallet, the history's types and the toolbar.
        {QStringLiteral("account_balance_wallet"), 0xe850}, {QStringLiteral("generating_tokens"), 0xe749},
        {QStringLiteral("receipt_long"), 0xef6e},        {QStringLiteral("autorenew"), 0xe863},
        {QStringLiteral("analytics"), 0xef3e},           {QStringLiteral("add_card"), 0xeb86},
        {QStringLiteral("grid_view"), 0xe9b0},           {QStringLiteral("sd_storage"), 0xe1c2},
    };
    return table;
}

// The font has one style, so a styled name ("tune_rounded",
// "memory_outlined") draws its base glyph. "chat_bubble_outline" and the
// like are names of their own and are found before any suffix is cut.
char16_t iconCodepointFor(const QString &name)
{
    const QHash<QString, char16_t> &table = iconCodepoints();
    const auto exact = table.constFind(name);
    // The whole name is tried first, so an entry whose own name ends in a style suffix would win
    // over its base icon.
    if (exact != table.constEnd())
        return exact.value();
    // Cuts one suffix at most: "memory_outlined" loses its last 9 characters and becomes "memory",
    // found as 0xe322. A name with two suffixes, such as "tune_rounded_sharp", becomes
    // "tune_rounded", which is not in the table, so the result is 0. "_outline" is not one of the
    // suffixes, so an unlisted name ending that way is not shortened.
    for (const QLatin1String suffix : {QLatin1String("_outlined"), QLatin1String("_rounded"), QLatin1String("_sharp")}) {
        if (name.endsWith(suffix))
            return table.value(name.chopped(suffix.size()), 0);
    }
    return 0;
}

} // namespace

// True for styled names as well, since it goes through the same lookup: "tune_rounded" passes
// though names() does not list it.
bool OrvaneIcons::has(const QString &name) { return iconCodepointFor(name) != 0; }

// Table names only, in no fixed order because they come from a hash; sort them before showing or
// comparing them.
QStringList OrvaneIcons::names() { return iconCodepoints().keys(); }

// An unknown name gives the null character, so ask has() first where that matters.
QChar OrvaneIcons::glyph(const QString &name) { return QChar(iconCodepointFor(name)); }

QFont OrvaneIcons::font(double pixelSize)
{
    QFont f = orvaneFont(pixelSize, 400, family());
    // Without NoFontMerging Qt would take a glyph the icon font lacks from some other font, and a
    // wrong symbol could appear in its place. Both flags go in one value because
    // setStyleStrategy() replaces the strategy as a whole.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    return f;
}

// `size` sets the font and `box` only the place: a size of 16 in a box of 40 by 40 leaves the font
// at 16, with the glyph centred. The two are not checked against each other.
void OrvaneIcons::paint(QPainter &painter, const QRectF &box, const QString &name, double size, const QColor &color)
{
    // An unknown name leaves the painter and the box untouched, rather than drawing a null
    // character.
    if (!has(name))
        return;
    // Keeps the font, pen and hint set here from leaking into whatever the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(size));
    // Text is drawn with the pen, so this is what colours the glyph.
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(glyph(name)));
    painter.restore();
}

// `size` is in logical pixels and the image in device pixels: 18 at a ratio of 1.5 gives 27 a
// side. A name not in the table gives an image of the same size that is fully transparent, so the
// layout around it does not shift.
QPixmap OrvaneIcons::pixmap(const QString &name, double size, const QColor &color, double devicePixelRatio)
{
    // Rounded up so the last partial pixel is kept: 17 at 1.25 is 21.25 and becomes 22, where
    // rounding down would cut the edge of the drawing area.
    const int side = int(std::ceil(size * devicePixelRatio));
    QPixmap pm(side, side);
    // Set before the painter is made, which then works in logical units; that is why the box below
    // is `size` and not `side`.
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap starts with undefined content, so it has to be cleared before the glyph is
    // drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, size, size), name, size, color);
    return pm;
}

} // namespace orvane
