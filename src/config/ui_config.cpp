/*
 * Maps a window width to sizes by fixed steps; at exactly 1024 the padding is still 24, while at
 * exactly 500 the button is already 48 high.
 */
#include "config/ui_config.h"

double UiConfig::fontScale(int w)
{
    return w > 1024 ? 1.08 : 1.0;
}

int UiConfig::getPadding(int w)
{
    if (w > 1024)
        return 32;
    if (w > 600)
        return 24;
    return 16;
}

int UiConfig::getButtonHeight(int w)
{
    return w >= 500 ? 48 : 44;
}

int UiConfig::getCardMargin(int w)
{
    if (w < 500)
        return 6;
    if (w < 800)
        return 8;
    return 12;
}

int UiConfig::contentMaxWidth(int w)
{
    if (w > 1440)
        return 1100;
    if (w > 1024)
        return 960;
    return 720;
}

bool UiConfig::constrainsContent(int w)
{
    // A width of 1000 has a cap of 720 and is narrowed; 700 is not.
    return w > contentMaxWidth(w);
}
