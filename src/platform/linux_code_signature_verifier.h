#pragma once

#include "platform/code_signature_verifier.h"

// This system has no code signatures for the installers it is offered, so
// nothing counts as verified: a downloaded installer is never run here.
class LinuxCodeSignatureVerifier : public CodeSignatureVerifier {
public:
    std::optional<QString> trustedSigner(const QString &) const override { return std::nullopt; }
    bool canVerify() const override { return false; }
};
