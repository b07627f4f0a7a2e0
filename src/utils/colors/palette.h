#pragma once

#include <QColor>
#include <QString>

// Every colour the application paints comes from here. Widget and screen code
// names a token; only this file holds colour values.
namespace theme {

// One ARGB colour, typed so that a token cannot be confused with a plain int.
struct ColorToken {
    QRgb argb;

    QColor color() const { return QColor::fromRgba(argb); }
    operator QColor() const { return color(); }

    // The same colour at `opacity` (0..1) of its own alpha, as tints and
    // disabled states need.
    QColor withOpacity(qreal opacity) const
    {
        QColor c = color();
        c.setAlphaF(c.alphaF() * opacity);
        return c;
    }

    // rgba() form for style sheets.
    QString css() const { return cssOf(color()); }
    QString css(qreal opacity) const { return cssOf(withOpacity(opacity)); }

    static QString cssOf(const QColor &c)
    {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    }
};

}  // namespace theme

namespace palette {

using theme::ColorToken;

// Named hues. A token below that means one of these is an alias of it, so equal
// colours are written once.
inline constexpr ColorToken red{0xFFF44336};
inline constexpr ColorToken pink{0xFFE91E63};
inline constexpr ColorToken purple{0xFF9C27B0};
inline constexpr ColorToken indigo{0xFF5C6BC0};
inline constexpr ColorToken blue{0xFF2196F3};
inline constexpr ColorToken cyan{0xFF00BCD4};
inline constexpr ColorToken teal{0xFF009688};
inline constexpr ColorToken green{0xFF4CAF50};
inline constexpr ColorToken orange{0xFFFF9800};
inline constexpr ColorToken brown{0xFF795548};
inline constexpr ColorToken blueGrey{0xFF607D8B};
inline constexpr ColorToken grey{0xFF9E9E9E};
inline constexpr ColorToken white{0xFFFFFFFF};
inline constexpr ColorToken black{0xFF000000};

// Brand and meaning.
inline constexpr ColorToken primary{0xFF4A90D9};  // seed colour, icons, buttons, links
inline constexpr ColorToken primaryDark{0xFF357ABD};  // gradient middle on the sign-in page
inline constexpr ColorToken primaryDeep{0xFF2C5F8E};  // gradient end on the sign-in page
inline constexpr ColorToken primaryTint{0xFFEAF2FB};  // light blue boxes (logo disc, tab switch)
inline constexpr ColorToken success{0xFF6ECB62};  // success, income
inline constexpr ColorToken error{0xFFE53935};  // errors, delete, expense

// Text.
inline constexpr ColorToken text{0xFF212121};  // body text
inline constexpr ColorToken textSecondary{0xFF757575};  // secondary text, small icons
inline constexpr ColorToken textHint = grey;  // hints, footnotes
inline constexpr ColorToken textDarkGrey{0xFF616161};  // explanation lines in tinted boxes
inline constexpr ColorToken textMuted{0xFF546E7A};  // unselected labels
inline constexpr ColorToken iconMuted{0xFF78909C};  // unselected icons
inline constexpr ColorToken nearBlack{0xFF1C1B1F};  // empty-state titles
inline constexpr ColorToken onPrimary = white;  // text and icons on filled colour

// Surfaces and lines.
inline constexpr ColorToken page{0xFFFAFAF7};  // page background
inline constexpr ColorToken surface = white;  // cards, app bars, dialogs
inline constexpr ColorToken divider{0xFFECECE6};  // hairline borders and dividers
inline constexpr ColorToken inputFill{0xFFF6F6F2};  // filled input fields
inline constexpr ColorToken inputBorder{0xFFE2E2DA};  // input outline at rest
inline constexpr ColorToken fieldBorder{0xFFE0E0E0};  // outlined fields of the sign-in form
inline constexpr ColorToken barGrey{0xFFF2F2F2};  // the keyboard "done" bar
inline constexpr ColorToken trackGrey{0xFFEEEEEE};  // the empty part of progress rings
inline constexpr ColorToken snackBar{0xFF313033};  // default snack bar (inverse surface)
inline constexpr ColorToken scrim{0x66000000};  // behind modal dialogs
inline constexpr ColorToken shadow{0x1A000000};  // soft elevation shadow
inline constexpr ColorToken spotlightScrim{0x8C000000};  // black at 55 %: the guide's dimming around its hole
inline constexpr ColorToken guideShadow{0x14000000};  // black at 8 %: the guide card's shadow
inline constexpr ColorToken transparent{0x00000000};

// Warnings (offline banner, debug notice).
inline constexpr ColorToken warningLight{0xFFFFF3E0};  // light orange bar
inline constexpr ColorToken warning{0xFFFB8C00};  // orange icon
inline constexpr ColorToken warningDark{0xFFE65100};  // dark orange text
inline constexpr ColorToken noticeFill{0xFFFFF8E1};  // pale yellow notice box
inline constexpr ColorToken noticeBorder{0xFFFFB74D};  // its border
inline constexpr ColorToken amber = noticeBorder;  // pending tasks, due today

// Neutral greys.
inline constexpr ColorToken greyLight = fieldBorder;  // finished stripes, progress tracks
inline constexpr ColorToken chevronGrey{0xFFD6D6D6};  // trailing chevrons of tappable cards

// Task quadrants.
inline constexpr ColorToken quadrantUrgentImportant = error;
inline constexpr ColorToken quadrantImportant = green;
inline constexpr ColorToken quadrantUrgent = orange;
inline constexpr ColorToken quadrantNeither = grey;

// People list.
inline constexpr ColorToken searchFill{0xFFF5F5F5};  // the people search field
inline constexpr ColorToken greySoft{0xFFBDBDBD};  // group counts, the small relation icon

// Sign-in device types (plain black is the policy text at 87 %).
inline constexpr ColorToken deviceAndroid = green;
inline constexpr ColorToken deviceIos = black;
inline constexpr ColorToken deviceWindows = blue;
inline constexpr ColorToken deviceMacos = purple;
inline constexpr ColorToken deviceLinux = teal;
inline constexpr ColorToken deviceWeb = orange;
inline constexpr ColorToken deviceOther = grey;

// Person dossier.
inline constexpr ColorToken coral{0xFFFF6B6B};  // a birthday on the calendar

// Relationship graph.
inline constexpr ColorToken graphCenter{0xFFFF5722};  // the disc of the person in the centre
inline constexpr ColorToken legendStrip{0xFFFAFAFA};  // behind the graph's legend

// Account balances and statements.
inline constexpr ColorToken balancePositive{0xFF388E3C};  // dark green: zero or more
inline constexpr ColorToken balanceNegative{0xFFD32F2F};  // dark red: below zero
inline constexpr ColorToken statementBand = searchFill;  // the statement's summary box and column header

// Money entry: the selected 支出 and 收入 buttons.
inline constexpr ColorToken expenseFill = red;
inline constexpr ColorToken incomeFill = green;

// Transaction directions.
inline constexpr ColorToken directionExpense = error;
inline constexpr ColorToken directionIncome = success;
inline constexpr ColorToken directionTransfer = primary;

// Task states and priorities.
inline constexpr ColorToken taskPending = amber;
inline constexpr ColorToken taskInProgress = primary;
inline constexpr ColorToken taskCompleted = success;
inline constexpr ColorToken taskCancelled = grey;
inline constexpr ColorToken priorityHigh = error;
inline constexpr ColorToken priorityMedium = amber;
inline constexpr ColorToken priorityLow = primary;

// Relation kinds (graph edges) and the preset relation types.
inline constexpr ColorToken relationMine = primary;  // the edge to one of my contacts
inline constexpr ColorToken relationFamily = pink;
inline constexpr ColorToken relationRelative = orange;
inline constexpr ColorToken relationFriend = green;
inline constexpr ColorToken relationClassmate = purple;
inline constexpr ColorToken relationColleague = blue;
inline constexpr ColorToken relationPartner = cyan;
inline constexpr ColorToken relationClient = red;
inline constexpr ColorToken relationReferrer = brown;
inline constexpr ColorToken relationOther = blueGrey;  // also a kind nobody knows
inline constexpr ColorToken relationMyContacts = grey;  // the preset type 我的联系人
inline constexpr ColorToken relationOwnType = indigo;  // a type the user made

// Avatar discs, picked by the name's hash.
inline constexpr ColorToken avatarColors[] = {
    indigo, {0xFF26A69A}, {0xFFEC407A}, {0xFFFFA726}, {0xFF66BB6A}, {0xFF29B6F6}, {0xFFAB47BC}, {0xFF8D6E63},
};

}  // namespace palette
