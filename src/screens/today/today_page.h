#pragma once

class AppStores;
class QWidget;

// The 今日 tab: TodayScreen with its editor, task list, AI review and pomodoro.
QWidget *buildTodayPage(AppStores &stores);
