/*
 * Reduces Qt's reachability levels to one online flag: the constructor reads the present level,
 * then update() follows each change and signals only when the flag flips.
 */
#include "platform/network_information_connectivity.h"

#include <QDebug>

NetworkInformationConnectivity::NetworkInformationConnectivity(QObject *parent) : Connectivity(parent)
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qInfo().noquote() << "Connectivity: no network information back end, assuming online";
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    _hasBackend = true;
    _online = isOnlineFor(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkInformationConnectivity::update);
}

bool NetworkInformationConnectivity::isOnlineFor(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

void NetworkInformationConnectivity::update(QNetworkInformation::Reachability reachability)
{
    const bool online = isOnlineFor(reachability);
    // Qt reports each change of level: going from Local to Online leaves the flag true, so nothing
    // is emitted.
    if (online == _online)
        return;
    _online = online;
    Q_EMIT onlineChanged(online);
}
