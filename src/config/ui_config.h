#pragma once

// Sizes that follow the window width (logical pixels). Widgets pass the width
// of their top-level window; see widgets/ui_metrics.h for the QWidget forms.
class UiConfig {
public:
    UiConfig() = delete;

    // Callers multiply their font sizes by it.
    static double fontScale(int windowWidth);
    // Padding on all four sides of a page.
    static int getPadding(int windowWidth);
    static int getButtonHeight(int windowWidth);
    static int getCardMargin(int windowWidth);
    // The widest the page content may be.
    static int contentMaxWidth(int windowWidth);
    // Whether content must be narrowed into a centred box (the window is wider
    // than the content may be).
    static bool constrainsContent(int windowWidth);
};
