#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The application's own line icons, drawn from vector paths on a 24-unit grid,
// so they stay sharp at every size and take any colour.
namespace icons {

enum class Icon {
    CheckCircle,  // filled disc with a check mark cut out
    Check,
    ErrorOutline,
    InfoOutline,
    CloudOff,
    KeyboardHide,
    Person,
    People,
    Lock,
    Key,
    Phone,
    Shield,
    Visibility,
    VisibilityOff,
    BugReport,
    Pets,
    Close,
    Add,
    Search,
    SearchOff,
    Refresh,
    Edit,
    Delete,
    ChevronRight,
    ArrowDropDown,
    ArrowBack,
    Today,
    Wallet,
    History,
    Handshake,
    ChevronLeft,
    Schedule,  // clock face
    Flame,
    Bolt,  // lightning bolt
    Inbox,  // in-tray
    Bell,
    Block,  // circle with a bar
    Notes,  // lines of text
    Timer,
    Flag,
    Article,
    Analytics,
    Sparkle,  // three stars: something made by AI
    Globe,
    Psychology,  // head in profile with a thought
    Repeat,  // two arrows around a loop
    // Guide start pages.
    Badge,  // name badge on a lanyard clip
    FavoriteBorder,  // heart outline
    GridView,  // four outlined squares
    // Guide card.
    LightbulbOutline,
    CircleOutline,  // empty ring (an unticked choice)
    // People list.
    Hub,  // a node joined to three others
    FileDownload,  // arrow down onto a tray
    // Profile editing and the avatar.
    PhotoCamera,  // camera outline with its lens
    Upload,  // arrow up out of a tray
    // Person editor.
    Business,  // office building
    Work,  // briefcase
    Star,  // five-pointed star outline
    Label,  // tag with a hole
    TaskAlt,  // check mark in a circle outline
    Receipt,  // receipt with a torn edge
    Link,  // two chain links
    // Me page, sign-in devices and account deletion.
    Assistant,  // speech bubble with a star
    Feedback,  // speech bubble with an exclamation mark
    Devices,  // monitor beside a phone
    PrivacyTip,  // shield with an "i"
    Logout,  // door bracket with an arrow leaving it
    WarningAmber,  // triangle with an exclamation mark
    Sms,  // speech bubble with three dots
    Android,  // robot head
    Apple,
    DesktopWindows,  // monitor on a stand
    LaptopMac,  // open laptop
    Computer,  // monitor above a base line
    DeviceHub,  // hub with three spokes
    // Person dossier.
    TrendingUp,  // zig-zag rising to an arrow head
    TrendingDown,  // zig-zag falling to an arrow head
    Chat,  // speech bubble with lines
    Cake,  // birthday cake with a candle
    PersonAdd,  // person with a plus
    EventBusy,  // calendar with a cross
    AccountTree,  // three boxes joined as a tree
    LinkOff,  // chain links with a bar
    ContactPhone,  // card with a person and a handset
    Call,  // classic telephone receiver
    Email,  // envelope
    Forum,  // two speech bubbles
    LocationOn,  // map pin
    ContactPage,  // page with a person
    WavingHand,  // open hand with motion lines
    Checklist,  // ticks before lines
    SwapHoriz,  // two arrows in opposite directions
    FilterList,  // three lines, each shorter
};

// The glyph in black; widgets that colour their icons themselves take this.
QIcon glyph(Icon icon);

// The glyph in a colour (disabled mode at 38 % of it), for buttons and labels.
QIcon icon(Icon icon, const QColor &color);

// Any monochrome icon repainted in one colour at `px` logical pixels.
QPixmap tinted(const QIcon &icon, const QColor &color, int px, qreal devicePixelRatio = 1.0);

}  // namespace icons
