#pragma once

class AppStores;
class QWidget;

// The 我 tab: the Me page with its profile and password pages.
QWidget *buildMePage(AppStores &stores);
