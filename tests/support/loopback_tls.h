#pragma once

#include <QSslConfiguration>

namespace test {

// A self-signed certificate for 127.0.0.1 and localhost and its key, made for
// the scripted servers of the tests only; nothing else trusts it.
QSslConfiguration loopbackServerTls();

// While it lives, the client side trusts that certificate: requests to an
// "https://127.0.0.1" test server verify as any other does, no error ignored.
class TrustLoopbackCertificate {
public:
    TrustLoopbackCertificate();
    ~TrustLoopbackCertificate();
    TrustLoopbackCertificate(const TrustLoopbackCertificate &) = delete;
    TrustLoopbackCertificate &operator=(const TrustLoopbackCertificate &) = delete;

private:
    QSslConfiguration _previous;
};

}  // namespace test
