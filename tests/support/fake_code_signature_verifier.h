#pragma once

#include "platform/code_signature_verifier.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

// Signers by canonical file path; a file not named here is unsigned. `verifies`
// false plays a system that can verify nothing.
class FakeCodeSignatureVerifier : public CodeSignatureVerifier {
public:
    QHash<QString, QString> signers;
    mutable QStringList asked;
    bool verifies = true;

    bool canVerify() const override { return verifies; }

    void sign(const QString &path, const QString &signer)
    {
        signers.insert(QFileInfo(path).canonicalFilePath(), signer);
    }

    std::optional<QString> trustedSigner(const QString &path) const override
    {
        asked.append(path);
        const auto it = signers.constFind(QFileInfo(path).canonicalFilePath());
        if (it == signers.constEnd())
            return std::nullopt;
        return *it;
    }
};
