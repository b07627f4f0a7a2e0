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
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
    }
};

namespace palette {

// Brand and meaning.
inline constexpr ColorToken primary{0xFF4A90D9};      // seed colour, icons, buttons, links
inline constexpr ColorToken primaryDark{0xFF357ABD};  // gradient middle on the sign-in page
inline constexpr ColorToken primaryDeep{0xFF2C5F8E};  // gradient end on the sign-in page
inline constexpr ColorToken primaryTint{0xFFEAF2FB};  // light blue boxes (logo disc, tab switch)
inline constexpr ColorToken success{0xFF6ECB62};      // success, income
inline constexpr ColorToken error{0xFFE53935};        // errors, delete, expense

// Text.
inline constexpr ColorToken text{0xFF212121};          // body text
inline constexpr ColorToken textSecondary{0xFF757575}; // secondary text, small icons
inline constexpr ColorToken textHint{0xFF9E9E9E};      // hints, footnotes
inline constexpr ColorToken textDarkGrey{0xFF616161};  // explanation lines in tinted boxes
inline constexpr ColorToken textMuted{0xFF546E7A};     // unselected labels
inline constexpr ColorToken iconMuted{0xFF78909C};     // unselected icons
inline constexpr ColorToken nearBlack{0xFF1C1B1F};     // empty-state titles
inline constexpr ColorToken onPrimary{0xFFFFFFFF};     // text and icons on filled colour

// Surfaces and lines.
inline constexpr ColorToken page{0xFFFAFAF7};         // page background
inline constexpr ColorToken surface{0xFFFFFFFF};      // cards, app bars, dialogs
inline constexpr ColorToken divider{0xFFECECE6};      // hairline borders and dividers
inline constexpr ColorToken inputFill{0xFFF6F6F2};    // filled input fields
inline constexpr ColorToken inputBorder{0xFFE2E2DA};  // input outline at rest
inline constexpr ColorToken fieldBorder{0xFFE0E0E0};  // outlined fields of the sign-in form
inline constexpr ColorToken barGrey{0xFFF2F2F2};      // the keyboard "done" bar
inline constexpr ColorToken trackGrey{0xFFEEEEEE};    // the empty part of progress rings
inline constexpr ColorToken snackBar{0xFF313033};     // default snack bar (inverse surface)
inline constexpr ColorToken scrim{0x66000000};        // behind modal dialogs
inline constexpr ColorToken shadow{0x1A000000};       // soft elevation shadow
inline constexpr ColorToken spotlightScrim{0x8C000000}; // black at 55 %: the guide's dimming around its hole
inline constexpr ColorToken guideShadow{0x14000000};  // black at 8 %: the guide card's shadow
inline constexpr ColorToken transparent{0x00000000};

// Warnings (offline banner, debug notice).
inline constexpr ColorToken warningLight{0xFFFFF3E0}; // light orange bar
inline constexpr ColorToken warning{0xFFFB8C00};      // orange icon
inline constexpr ColorToken warningDark{0xFFE65100};  // dark orange text
inline constexpr ColorToken noticeFill{0xFFFFF8E1};   // pale yellow notice box
inline constexpr ColorToken noticeBorder{0xFFFFB74D}; // its border
inline constexpr ColorToken amber{0xFFFFB74D};        // pending tasks, due today

// Neutral greys.
inline constexpr ColorToken greyLight{0xFFE0E0E0};    // finished stripes, progress tracks
inline constexpr ColorToken chevronGrey{0xFFD6D6D6};  // trailing chevrons of tappable cards

// Task quadrants.
inline constexpr ColorToken quadrantUrgentImportant{0xFFE53935};
inline constexpr ColorToken quadrantImportant{0xFF4CAF50};
inline constexpr ColorToken quadrantUrgent{0xFFFF9800};
inline constexpr ColorToken quadrantNeither{0xFF9E9E9E};

// People list.
inline constexpr ColorToken searchFill{0xFFF5F5F5};   // the people search field
inline constexpr ColorToken greySoft{0xFFBDBDBD};     // group counts, the small relation icon

// Sign-in device types, and plain black (policy text at 87 %).
inline constexpr ColorToken black{0xFF000000};
inline constexpr ColorToken deviceAndroid{0xFF4CAF50};
inline constexpr ColorToken deviceIos{0xFF000000};
inline constexpr ColorToken deviceWindows{0xFF2196F3};
inline constexpr ColorToken deviceMacos{0xFF9C27B0};
inline constexpr ColorToken deviceLinux{0xFF009688};
inline constexpr ColorToken deviceWeb{0xFFFF9800};
inline constexpr ColorToken deviceOther{0xFF9E9E9E};

// Person dossier.
inline constexpr ColorToken coral{0xFFFF6B6B};        // a birthday on the calendar

// Account balances and statements.
inline constexpr ColorToken balancePositive{0xFF388E3C};  // dark green: zero or more
inline constexpr ColorToken balanceNegative{0xFFD32F2F};  // dark red: below zero
inline constexpr ColorToken statementBand{0xFFF5F5F5};    // the statement's summary box and column header

// Relationship graph.
inline constexpr ColorToken graphCenter{0xFFFF5722};  // the disc of the person in the centre
inline constexpr ColorToken legendStrip{0xFFFAFAFA};  // behind the graph's legend

}  // namespace palette
}  // namespace theme
