#include "support/loopback_tls.h"

#include <QSslCertificate>
#include <QSslKey>

namespace test {
namespace {

// Valid from 2000 to 2999, so no test meets its end.
constexpr char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBXDCCAQGgAwIBAgIUcgBcqLePa8HAgwIfVy3386l/IewwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTAwMDEwMTAwMDAwMFoYDzI5OTkxMjMx
MDAwMDAwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATGraZc5xGluogaxQEUyaIGXxsMYYJ4xl4868CjM/Ytw0sjalU5LX4i
BM0oMtdKnkX02LlcwRkV9zXxkbt9k+2boy8wLTAaBgNVHREEEzARhwR/AAABggls
b2NhbGhvc3QwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEAqZhu
8Xwa9zPXRweuXDCEh378v0zALicuE4LuqMgUfYsCIQCp+L2jvhqHGo+sYqa0a+8i
bK+s0s/WZzTB2kqh/eVX8w==
-----END CERTIFICATE-----
)";

constexpr char kKey[] = R"(-----BEGIN EC PRIVATE KEY-----
MHcCAQEEIPIXcaFpP/XWwm75QRuHoQYLGNwGPX2MSKpBHxE+pkVLoAoGCCqGSM49
AwEHoUQDQgAExq2mXOcRpbqIGsUBFMmiBl8bDGGCeMZePOvAozP2LcNLI2pVOS1+
IgTNKDLXSp5F9Ni5XMEZFfc18ZG7fZPtmw==
-----END EC PRIVATE KEY-----
)";

QSslCertificate certificate()
{
    return QSslCertificate(QByteArray(kCertificate), QSsl::Pem);
}

}  // namespace

QSslConfiguration loopbackServerTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate());
    configuration.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);  // the client shows no certificate
    return configuration;
}

TrustLoopbackCertificate::TrustLoopbackCertificate() : _previous(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration trusting = _previous;
    trusting.addCaCertificate(certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustLoopbackCertificate::~TrustLoopbackCertificate()
{
    QSslConfiguration::setDefaultConfiguration(_previous);
}

}  // namespace test
