#pragma once

class AppStores;
class QWidget;

// The 人脉 tab: the people list with its editor and the dossier.
QWidget *buildPeoplePage(AppStores &stores);
