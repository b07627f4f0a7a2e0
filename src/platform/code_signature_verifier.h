#pragma once

#include <QString>

#include <optional>

// Checks the code signature of an executable file.
class CodeSignatureVerifier {
public:
    virtual ~CodeSignatureVerifier() = default;

    // An identity of the signer (on Windows the certificate's thumbprint) when
    // `path` carries a valid signature that the system trusts; none otherwise.
    // Two files come from the same publisher when their signers are equal.
    virtual std::optional<QString> trustedSigner(const QString &path) const = 0;

    // False on a system where no signature can be verified at all: every file
    // is refused, so no installer could ever be run.
    virtual bool canVerify() const { return true; }
};
