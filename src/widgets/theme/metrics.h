#pragma once

// Sizes shared by the whole look, in logical pixels.
namespace theme::metrics {

// Spacing steps.
inline constexpr int space2 = 2;
inline constexpr int space4 = 4;
inline constexpr int space8 = 8;
inline constexpr int space12 = 12;
inline constexpr int space16 = 16;
inline constexpr int space24 = 24;
inline constexpr int space32 = 32;
inline constexpr int space48 = 48;

// Corner radii.
inline constexpr int radiusSmall = 8;  // stat boxes, notices
inline constexpr int radiusMedium = 12;  // shared cards, inputs, filled buttons
inline constexpr int radiusCard = 14;  // cards of the themed frame
inline constexpr int radiusLarge = 20;  // the sign-in card
inline constexpr int radiusDialog = 28;  // dialogs
inline constexpr int radiusSnackBar = 4;

// Type scale (pixel sizes before the window's font scale).
inline constexpr int fontBody = 14;
inline constexpr int fontSmall = 12;
inline constexpr int fontTitle = 16;
inline constexpr int fontHeadline = 22;
inline constexpr int fontDialogTitle = 22;

// Controls.
inline constexpr int buttonHeight = 40;  // standard button
inline constexpr int iconButton = 40;  // square icon button
inline constexpr int iconSize = 24;  // standard icon
inline constexpr int inputHeight = 52;  // single-line field
inline constexpr int hairline = 1;

}  // namespace theme::metrics
