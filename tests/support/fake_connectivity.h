#pragma once

#include "platform/connectivity.h"

// Connectivity that tests switch; like the real one it signals only real changes.
class FakeConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit FakeConnectivity(bool online = true, QObject *parent = nullptr) : Connectivity(parent), _online(online) {}

    bool isOnline() const override { return _online; }

    void setOnline(bool online)
    {
        if (online == _online)
            return;
        _online = online;
        Q_EMIT onlineChanged(online);
    }

private:
    bool _online;
};
