/*
 * Builds the text of a PowerShell script that replaces a running application, and the command line
 * that runs it. text() passes each string through literal() and joins the lines, and bytes()
 * encodes the result for the file. No state is kept and nothing is written or started here, so the
 * caller must save the bytes at the path it gives both as scriptPath and to hostArguments().
 */
#include "services/hand_over_script.h"

#include <QDir>

// Appends each character once, and a quote character a second time: O'Neil becomes 'O''Neil'. The
// reserve covers only the two outer quotes, so doubled ones may make the string grow.
QString HandOverScript::literal(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        out += c;
        if (c == QLatin1Char('\'') || (c.unicode() >= 0x2018 && c.unicode() <= 0x201B))
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

// The installer and the restart sit in separate try blocks: a signature that does not match skips
// the installer, and a declined elevation prompt lands in the first catch, yet the application is
// started again either way.
QString HandOverScript::text(const Params &p)
{
    const QString installer = literal(QDir::toNativeSeparators(p.installerPath));
    // On Windows C:/App/a.exe becomes C:\App\a.exe, the form in which Get-Process reports a path;
    // with forward slashes the comparison with $app would not match.
    const QString app = literal(QDir::toNativeSeparators(p.executablePath));
    const QString appFolder = literal(QDir::toNativeSeparators(p.executableFolder));
    const QString script = literal(QDir::toNativeSeparators(p.scriptPath));
    // Windows may reuse an id once its process has ended, so the script also compares the path
    // before it stops anything.
    const QString pid = QString::number(p.processId);
    // Paths go to cmdlets with -LiteralPath and to processes through
    // ProcessStartInfo, so brackets and other wildcard characters stay literal.
    QStringList lines{
        QStringLiteral("$ErrorActionPreference = 'Stop'"),
        QStringLiteral("$installer = ") + installer,
        QStringLiteral("$app = ") + app,
        QStringLiteral("$appFolder = ") + appFolder,
        QStringLiteral("$script = ") + script,
        QStringLiteral("$signer = ") + literal(p.signer),
        QStringLiteral("Start-Sleep -Milliseconds 1200"),
        QStringLiteral("$old = Get-Process -Id %1 -ErrorAction SilentlyContinue").arg(pid),
        QStringLiteral("if ($old -and $old.Path -eq $app) { Stop-Process -Id %1 -Force -ErrorAction SilentlyContinue }")
            .arg(pid),
        QStringLiteral("Start-Sleep -Milliseconds 600"),
        QStringLiteral("try {"),
        QStringLiteral("    $signature = Get-AuthenticodeSignature -LiteralPath $installer"),
        QStringLiteral("    if ($signature.Status -eq 'Valid' -and $signature.SignerCertificate -and "
                       "$signature.SignerCertificate.Thumbprint -eq $signer) {"),
        QStringLiteral("        $setup = New-Object System.Diagnostics.ProcessStartInfo"),
        QStringLiteral("        $setup.FileName = $installer"),
        QStringLiteral("        $setup.Arguments = '/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS "
                       "/FORCECLOSEAPPLICATIONS'"),
        QStringLiteral("        $setup.Verb = 'runas'"),
        QStringLiteral("        $setup.UseShellExecute = $true"),
        QStringLiteral("        $process = [System.Diagnostics.Process]::Start($setup)"),
        QStringLiteral("        $process.WaitForExit()"),
        QStringLiteral("    }"),
        QStringLiteral("} catch {"),
        QStringLiteral("}"),
        QStringLiteral("Start-Sleep -Milliseconds 800"),
        QStringLiteral("try {"),
        QStringLiteral("    if (Test-Path -LiteralPath $app -PathType Leaf) {"),
        QStringLiteral("        $restart = New-Object System.Diagnostics.ProcessStartInfo"),
        QStringLiteral("        $restart.FileName = $app"),
        QStringLiteral("        $restart.WorkingDirectory = $appFolder"),
        QStringLiteral("        $restart.UseShellExecute = $true"),
        QStringLiteral("        [System.Diagnostics.Process]::Start($restart) | Out-Null"),
        QStringLiteral("    }"),
        QStringLiteral("} catch {"),
        QStringLiteral("}"),
        QStringLiteral("Remove-Item -LiteralPath $script -Force -ErrorAction SilentlyContinue"),
    };
    // join() puts breaks only between the lines, so the last one gets its own.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QByteArray HandOverScript::bytes(const Params &params)
{
    return QByteArray("\xEF\xBB\xBF") + text(params).toUtf8();
}

QString HandOverScript::hostProgram(const QString &systemFolder)
{
    // The folder must come without a trailing separator, as one is added here.
    return systemFolder + QStringLiteral("\\WindowsPowerShell\\v1.0\\powershell.exe");
}

QStringList HandOverScript::hostArguments(const QString &scriptPath)
{
    // -File has to stay last, since PowerShell takes whatever follows it as the script's path and
    // the script's own arguments.
    return {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),   QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),     QStringLiteral("-WindowStyle"),      QStringLiteral("Hidden"),
            QStringLiteral("-File"),      QDir::toNativeSeparators(scriptPath)};
}
