#pragma once

#include "platform/connectivity.h"

#include <QNetworkInformation>

// Connectivity from Qt's network information back ends. Only "disconnected" counts
// as offline: a local or site network may still reach the server. Without a back
// end that reports reachability the computer counts as online.
class NetworkInformationConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit NetworkInformationConnectivity(QObject *parent = nullptr);

    bool isOnline() const override { return _online; }
    // Whether a back end reports reachability (false: isOnline() is always true).
    bool hasBackend() const { return _hasBackend; }

    static bool isOnlineFor(QNetworkInformation::Reachability reachability);

private:
    void update(QNetworkInformation::Reachability reachability);

    bool _online = true;
    bool _hasBackend = false;
};
