/*
 * Downloads an installer into the update folder, remembers it in a record on disk, and later hands
 * over to it through a script. startDownload() creates a transfer that reports back through two
 * callbacks: publish() for progress and writePendingUpdate() for the finished file. From then on
 * the record, not memory, links the steps: the check, clear and install methods each read it anew.
 * Because the record may name any path, isInUpdateFolder() is asked before a file it names is run
 * or deleted. Progress is kept by id in _progress, while _state holds the active version and its
 * progress.
 */
#include "services/download_service.h"

#include "platform/platform.h"
#include "services/api_client.h"
#include "services/download_transfer.h"
#include "services/hand_over_script.h"
#include "services/http_client.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace {

qint64 nowMs()
{
    return Platform::clock().now().toMSecsSinceEpoch();
}

std::runtime_error fileError(const QString &what)
{
    return std::runtime_error(what.toStdString());
}

// No file means no record and gives nullopt; a file that is there but cannot be read throws, so a
// caller can tell the two apart.
std::optional<PendingUpdate> readRecordAt(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    // readAll() returns whatever it got before an error, so without this check a cut-off text
    // would go to the parser.
    if (file.error() != QFileDevice::NoError)
        throw fileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return PendingUpdate::fromJson(ApiClient::parseJson(text));
}

void removeFile(const QString &path)
{
    QFile file(path);
    if (!file.remove())
        throw fileError(QStringLiteral("cannot delete %1: %2").arg(path, file.errorString()));
}

// QSaveFile writes to a temporary file and puts it in place on commit(), so a failure at any of
// the three steps leaves the earlier content of the path as it was.
void writeFileAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw fileError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

bool isDeviceName(const QString &name)
{
    // Windows treats these as devices whatever the extension ("NUL.exe").
    static const QRegularExpression devices(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|COM[0-9\\x{B9}\\x{B2}\\x{B3}]|"
                       "LPT[0-9\\x{B9}\\x{B2}\\x{B3}])$"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot counts, without spaces around it: "con .tar.gz" gives
    // "con" and matches.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed();
    return devices.match(stem).hasMatch();
}

bool isPlainFileName(const QString &name)
{
    // Windows drops a dot or space at the end of a name, so the file on disk would not have the
    // name that was checked here.
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.endsWith(QLatin1Char('.'))
        || name.endsWith(QLatin1Char(' ')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\<>:\"|?*").contains(c))
            return false;
    }
    if (isDeviceName(name))
        return false;
    // The folder's own files are never overwritten by a download.
    for (const QString &own : {DownloadService::recordName, DownloadService::scriptName}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

}  // namespace

DownloadService::DownloadService() = default;

// The transfer's callbacks capture this service, so the transfer must not outlive it.
DownloadService::~DownloadService()
{
    // A transfer still running ends with the service; it reports to no one.
    if (_running)
        delete _running.data();
}

void DownloadService::publish(const DownloadProgress &progress)
{
    // The map is filled first, so getProgress() already knows this progress when _state passes it
    // on.
    _progress.insert(progress.id, progress);
    _state.setActiveProgress(progress);
    _state.postProgress(progress);
}

// "http_<ms>", one millisecond later than the last id when the clock has not moved,
// so that a retry never shares the id of the download it replaces.
QString DownloadService::newDownloadId()
{
    // With a last id of 1000, a clock at 1000 or set back to 900 gives 1001, and a clock at 1500
    // gives 1500.
    _lastIdMs = std::max(nowMs(), _lastIdMs + 1);
    return QStringLiteral("http_") + QString::number(_lastIdMs);
}

std::optional<PendingUpdate> DownloadService::readRecord()
{
    return readRecordAt(pendingRecordPath());
}

// Written before completed is published: whoever sees completed finds the record.
void DownloadService::writePendingUpdate(const QString &version, const QString &installPath)
{
    // A previous record that cannot be read is only logged: it must not keep the new one from
    // being written, and all that is lost is the cleanup of the old installer.
    std::optional<PendingUpdate> previous;
    try {
        previous = readRecord();
    } catch (const std::exception &e) {
        qWarning().noquote() << "DownloadService checkPendingUpdate error:" << QString::fromUtf8(e.what());
    }
    PendingUpdate record;
    record.version = version;
    record.installPath = installPath;
    record.downloadedAt = nowMs();
    writeFileAtomically(pendingRecordPath(), QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact));
    // The old installer goes only once the new record is on disk; if that write throws, the old
    // record and its file still belong together. With an unchanged path the file is the new
    // installer and has to stay.
    if (previous && previous->installPath != installPath && isInUpdateFolder(previous->installPath))
        QFile::remove(previous->installPath);
}

// The exit is only scheduled here, so installPendingUpdateAndRestart() can still return true to
// its caller before the event loop ends.
void DownloadService::defaultExit() const
{
    // Cache writes run synchronously on this thread, so none is cut off here;
    // leaving the event loop lets main() return and close the database.
    QTimer::singleShot(exitDelayMs, qApp, [] { QCoreApplication::exit(0); });
}

QString DownloadService::updateFolder()
{
    // Only a success is remembered; after a failure the next call tries again.
    if (!_folder.isEmpty())
        return _folder;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        throw fileError(QStringLiteral("no per-user data folder"));
    const QString path = base + QLatin1Char('/') + folderName;
    if (!QDir().mkpath(path))
        throw fileError(QStringLiteral("cannot create %1").arg(path));
    _folder = path;
    return path;
}

// An empty folder brings back the per-user location, worked out at the next use.
void DownloadService::setUpdateFolderForTests(const QString &folder)
{
    _folder = folder;
    _initialized = false;
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

QCoro::Task<void> DownloadService::init()
{
    if (_initialized)
        co_return;
    // Called for its effect of creating the folder. If it throws, _initialized stays false and a
    // later init() tries again.
    updateFolder();
    _initialized = true;
}

// An unreadable record counts as none, and its file is left in place.
QCoro::Task<std::optional<PendingUpdate>> DownloadService::checkPendingUpdate()
{
    try {
        co_return readRecord();
    } catch (const std::exception &e) {
        qWarning().noquote() << "DownloadService checkPendingUpdate error:" << QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<PendingUpdate>> DownloadService::checkPendingUpdateForVersion(const QString &version)
{
    auto record = co_await checkPendingUpdate();
    if (!record || record->version != version)
        co_return std::nullopt;
    const QFileInfo installer(record->installPath);
    // isFile() follows links, so a link to a file would pass without the separate isSymLink()
    // test. An empty file is not offered either.
    if (!isInUpdateFolder(record->installPath) || installer.isSymLink() || !installer.isFile() || installer.size() == 0)
        co_return std::nullopt;
    co_return record;
}

QCoro::Task<void> DownloadService::clearPendingUpdate()
{
    // The record is read before its file is deleted, since it alone tells where the installer is.
    // If it cannot be read, the record file still goes and the installer stays.
    auto record = co_await checkPendingUpdate();
    try {
        const QString recordPath = pendingRecordPath();
        // The record goes first: if deleting the installer then fails, no record is left that
        // points at it. Such a failure also skips clearActive().
        if (QFileInfo::exists(recordPath))
            removeFile(recordPath);
        if (record && QFileInfo(record->installPath).exists()) {
            // The record is outside input: it never makes us delete a file elsewhere.
            if (isInUpdateFolder(record->installPath))
                removeFile(record->installPath);
            else
                qWarning().noquote() << "DownloadService clearPendingUpdate: kept" << record->installPath
                                     << "(not in the update folder)";
        }
        clearActive();
    } catch (const std::exception &e) {
        qWarning().noquote() << "DownloadService clearPendingUpdate error:" << QString::fromUtf8(e.what());
    }
}

bool DownloadService::isDownloadUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString DownloadService::fileNameFor(const QString &url)
{
    if (!isDownloadUrl(url))
        return fallbackFileName;
    const QString path = QUrl(url, QUrl::StrictMode).path(QUrl::FullyEncoded);
    const QString last = path.section(QLatin1Char('/'), -1);
    return isPlainFileName(last) ? last : fallbackFileName;
}

QCoro::Task<QString> DownloadService::startDownload(QString url, QString fileName, QString version,
                                                    std::optional<qint64> expectedSize)
{
    // Asking again for the version and file name already being fetched returns the running id and
    // leaves the transfer alone.
    if (_running && _running->isRunning()) {
        const DownloadTransfer::Job &job = _running->job();
        if (job.version == version && QFileInfo(job.path).fileName() == fileName)
            co_return job.id;
        // One download at a time: a newer offer replaces the old transfer.
        _running->cancel(QStringLiteral("replaced by the download of %1").arg(version));
    }

    const QString id = newDownloadId();
    _state.setActiveVersion(version);
    // Published before the address and folder are checked, so a refused download also has an entry
    // under its id, which then turns to failed.
    publish(DownloadProgress{id, DownloadStatus::downloading, 0, 0, expectedSize});

    QString path;
    QString refusal;
    try {
        // The name is checked here too, because a caller may pass one that did not come from
        // fileNameFor().
        path = updateFolder() + QLatin1Char('/') + (isPlainFileName(fileName) ? fileName : fallbackFileName);
    } catch (const std::exception &e) {
        refusal = QString::fromUtf8(e.what());
    }
    if (refusal.isEmpty() && !isDownloadUrl(url))
        refusal = QStringLiteral("not an http or https address: %1").arg(url);
    // A refusal is reported as progress, not thrown: the caller gets an id in either case and
    // learns the outcome through it.
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "DownloadService download error:" << refusal;
        publish(DownloadProgress{id, DownloadStatus::failed, 0, 0, expectedSize});
        co_return id;
    }

    const auto published = [this](const DownloadProgress &progress) { publish(progress); };
    const auto finished = [this](const QString &done, const QString &at) { writePendingUpdate(done, at); };
    auto *transfer = new DownloadTransfer(
        {id, QUrl(url, QUrl::StrictMode), path, version, expectedSize, _unstatedCeiling}, published, finished, &_state);
    // Set before start(), so a callback made during the start already finds this transfer as the
    // running one.
    _running = transfer;
    transfer->start();
    co_return id;
}

std::optional<DownloadProgress> DownloadService::getProgress(const QString &id)
{
    const auto it = _progress.constFind(id);
    if (it == _progress.constEnd())
        return std::nullopt;
    return *it;
}

void DownloadService::clearCache()
{
    // A transfer under way is not stopped, and its next publish() puts its entry back.
    _progress.clear();
}

std::optional<QString> DownloadService::runningDownloadFor(const QString &version)
{
    if (_running && _running->isRunning() && _running->job().version == version)
        return _running->job().id;
    return std::nullopt;
}

void DownloadService::setExitHandler(std::function<void()> handler)
{
    // An empty function brings back defaultExit().
    _exit = std::move(handler);
}

// Returns false when there is nothing fit to run, and except for a missing record it then clears
// the pending update. Failing to write or start the script throws instead and leaves record and
// installer for another try.
QCoro::Task<bool> DownloadService::installPendingUpdateAndRestart()
{
    const std::optional<PendingUpdate> record = co_await checkPendingUpdate();
    if (!record)
        co_return false;
    const QFileInfo installer(record->installPath);
    if (!isInUpdateFolder(record->installPath) || installer.isSymLink() || !installer.isFile()) {
        qWarning().noquote() << "DownloadService: no installer to run at" << record->installPath;
        co_await clearPendingUpdate();
        co_return false;
    }
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const CodeSignatureVerifier &verifier = Platform::codeSignatureVerifier();
    const std::optional<QString> ownSigner = verifier.trustedSigner(executable);
    const std::optional<QString> installerSigner = verifier.trustedSigner(installer.absoluteFilePath());
    // Both files need a signer and it must be the same one, so a running program without an
    // accepted signature cannot install any update.
    if (!ownSigner || !installerSigner || *ownSigner != *installerSigner) {
        qWarning().noquote() << "DownloadService: the installer's signature was not accepted:"
                             << installer.absoluteFilePath();
        co_await clearPendingUpdate();
        co_return false;
    }

    HandOverScript::Params params;
    params.installerPath = installer.absoluteFilePath();
    params.executablePath = executable;
    params.executableFolder = QFileInfo(executable).absolutePath();
    params.scriptPath = scriptPath();
    params.processId = QCoreApplication::applicationPid();
    params.signer = *ownSigner;
    writeFileAtomically(params.scriptPath, HandOverScript::bytes(params));

    ScriptLauncher &launcher = Platform::scriptLauncher();
    const QString systemFolder = launcher.systemFolder();
    if (systemFolder.isEmpty())
        throw std::runtime_error("no system folder to start the update script from");
    // Started before the exit is asked for: if this throws, the application simply keeps running.
    launcher.startDetached(HandOverScript::hostProgram(systemFolder), HandOverScript::hostArguments(params.scriptPath));
    qInfo().noquote() << "DownloadService: handing over to the installer of" << record->version;
    if (_exit)
        _exit();
    else
        defaultExit();
    co_return true;
}

bool DownloadService::canHandOver()
{
    // The same two conditions installPendingUpdateAndRestart() depends on, so a caller can ask
    // before offering the install.
    return Platform::codeSignatureVerifier().canVerify() && !Platform::scriptLauncher().systemFolder().isEmpty();
}

void DownloadService::clearActive()
{
    _state.setActiveVersion(std::nullopt);
    _state.setActiveProgress(std::nullopt);
}

DownloadState &DownloadService::state()
{
    return _state;
}

bool DownloadService::isInUpdateFolder(const QString &path)
{
    const QFileInfo file(path);
    // Relative paths are refused because their meaning depends on the current directory. The file
    // itself need not exist, but its parent folder must.
    if (!file.isAbsolute() || file.fileName().isEmpty() || file.isDir())
        return false;
    // "dir/.." would be collapsed as text before any link in "dir" is followed:
    // a path with "." or ".." segments is refused outright.
    const QStringList segments = path.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    QString folder;
    try {
        folder = QDir(updateFolder()).canonicalPath();
    } catch (const std::exception &) {
        return false;
    }
    // The parent folder, with links and ".." resolved, must be the update folder
    // itself; a link named there is removed as a link, its target untouched.
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    // canonicalPath() is empty for a folder that does not exist, and two empty results would
    // compare equal. Only direct children pass: for "sub/setup.exe" inside the folder the parent
    // is "sub".
    return !folder.isEmpty() && parent == folder;
}
