#pragma once

#include "platform/platform.h"
#include "services/download_service.h"
#include "services/update_service.h"

#include "support/fake_code_signature_verifier.h"
#include "support/fake_script_launcher.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A download service and an update folder of the test's own with a fake signature verifier, a fake
// script launcher and a counted exit, so a hand-over can run to its end.
class UpdateHandOverFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("updates"));
        downloads.setUpdateFolderForTests(folder);
        auto v = std::make_unique<FakeCodeSignatureVerifier>();
        verifier = v.get();
        Platform::setCodeSignatureVerifier(std::move(v));
        auto l = std::make_unique<FakeScriptLauncher>();
        launcher = l.get();
        Platform::setScriptLauncher(std::move(l));
        downloads.setExitHandler([this] { ++exits; });
    }
    void TearDown() override
    {
        downloads.setExitHandler(nullptr);
        Platform::setCodeSignatureVerifier(nullptr);
        Platform::setScriptLauncher(nullptr);
    }

    QTemporaryDir dir;
    // The test's own, with the update folder in `dir`.
    DownloadService downloads;
    UpdateService updateChecks;
    QString folder;
    FakeCodeSignatureVerifier *verifier = nullptr;
    FakeScriptLauncher *launcher = nullptr;
    int exits = 0;
};
