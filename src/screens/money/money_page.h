#pragma once

class AppStores;
class QWidget;

// The 记账 tab: the transaction list with its statistics and accounts pages wired in.
QWidget *buildMoneyPage(AppStores &stores);
