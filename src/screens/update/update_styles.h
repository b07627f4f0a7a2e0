/*
 * Holds the sizes, colours and text styles of the update widgets as plain records with default
 * values. Each record has one shared constant in namespace st, which the widgets use by default
 * and keep by reference.
 */
#pragma once

#include "widgets/app_card_style.h"
#include "widgets/linear_progress_style.h"
#include "widgets/theme/text_style.h"

// Style records of the update area: the download dialog, the notice and the progress banner.
namespace theme {

// The version lines and the release notes both update dialogs show.
struct UpdateVersionStyle {
    // Both dialogs embed this record, so a change here alters the two together.
    TextStyle latest{14, QFont::Normal, palette::text};
    TextStyle current{13, QFont::Normal, palette::textSecondary};
    TextStyle notesHeading{13, QFont::DemiBold, palette::text};
    TextStyle notes{13, QFont::Normal, palette::text};
};

// accent, done and failed colour the icon for the running, completed and failed states; done and
// failed also colour the status line.
struct DownloadDialogStyle {
    int iconSize = 24;
    int iconGap = metrics::space8;
    TextStyle title{metrics::fontDialogTitle, QFont::Normal, palette::text};
    int closeSize = 20;
    ColorToken closeColor = palette::textSecondary;
    ColorToken accent = palette::primary;
    ColorToken done = palette::success;
    ColorToken failed = palette::error;
    UpdateVersionStyle version;
    int notesGap = metrics::space12;
    int progressGap = metrics::space16;
    LinearProgressStyle progress{};
    int statusGap = metrics::space8;
    int statusSize = 12;
    ColorToken statusColor = palette::textSecondary;
    int spinnerSize = 16;
    int spinnerStroke = 2;
    ColorToken spinnerColor = palette::onPrimary;
};

// The notice of a new version that offers no download here.
struct UpdateNoticeDialogStyle {
    UpdateVersionStyle version;
    int notesGap = metrics::space8;
    int warningGap = metrics::space8;
    TextStyle warning{13, QFont::Normal, palette::error};
};

struct UpdateBannerStyle {
    // Filled by position, so the values must follow the order of CardStyle's members.
    CardStyle card{palette::surface, palette::divider, metrics::hairline, metrics::radiusMedium, metrics::space12};
    int maxWidth = 380;
    int top = metrics::space8;
    // Left free on both sides, so the card gets at most the banner's width less twice this value.
    int side = metrics::space12;
    // Sets the number of shadow rings and also the extra room in the banner's mask and size hint.
    int shadowDepth = 4;
    ColorToken shadow = palette::shadow;
    int iconSize = 18;
    int gap = metrics::space8;
    TextStyle message{13, QFont::Medium, palette::text};
    ColorToken accent = palette::primary;
    ColorToken done = palette::success;
    ColorToken failed = palette::error;
    int buttonTextSize = 12;
    int closeSize = 16;
    ColorToken closeColor = palette::textSecondary;
    int progressGap = metrics::space8;
    // Changes the height alone; the other members keep their defaults.
    LinearProgressStyle progress{.height = 4};
};

}  // namespace theme

namespace st {
// Inline constants at namespace scope are one object for the whole program and live until it ends,
// so references kept by widgets stay valid.
inline const theme::DownloadDialogStyle downloadDialog{};
inline const theme::UpdateNoticeDialogStyle updateNoticeDialog{};
inline const theme::UpdateBannerStyle updateBanner{};
}  // namespace st
