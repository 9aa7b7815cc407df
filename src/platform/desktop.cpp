#include "platform/desktop.h"

#include "platform/eventloop.h"

#include <QAudioDevice>
#include <QClipboard>
#include <QDesktopServices>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLockFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace bm {
namespace desktop_detail {

// The program's sounds last a second or two; a device that never says it has finished must not
// hold the refresh up for longer than this.
constexpr int kLongestSoundMs = 15000;

UrlOpener& installedOpener()
{
    static UrlOpener opener;
    return opener;
}

PageFallback& installedFallback()
{
    static PageFallback fallback;
    return fallback;
}

bool isWebAddressText(const QString& target)
{
    return target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString notOpenable(const QString& target)
{
    return QStringLiteral("The address \"%1\" is not a web address or an existing file.").arg(target);
}

QString suffixOf(const QUrl& url)
{
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).suffix().toLower() : QString();
}

bool isHtmlFile(const QUrl& url)
{
    const QString suffix = suffixOf(url);
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

// Plain text the browser engine shows as it is (a CSV table it would hand to a download instead).
bool isTextFile(const QUrl& url)
{
    return suffixOf(url) == QLatin1String("txt");
}

bool refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace desktop_detail

void setUrlOpener(UrlOpener opener)
{
    desktop_detail::installedOpener() = std::move(opener);
}

void setPageFallback(PageFallback fallback)
{
    desktop_detail::installedFallback() = std::move(fallback);
}

bool isPageAddress(const QUrl& url)
{
    if (url.isLocalFile())
        return desktop_detail::isHtmlFile(url) || desktop_detail::isTextFile(url);
    return isWebAddress(url.toString());
}

bool isWebAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!desktop_detail::isWebAddressText(trimmed))
        return false;
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    return url.isValid() && !url.host().isEmpty() && web;
}

bool isLoopbackAddress(const QUrl& url)
{
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool openUrlOrFile(const QString& target, QString* why)
{
    using namespace desktop_detail;
    const QString text = target.trimmed();
    if (text.isEmpty())
        return refuse(why, QStringLiteral("There is no address or file to open."));

    QUrl url;
    if (isWebAddressText(text)) {
        if (!isWebAddress(text))
            return refuse(why, notOpenable(target));
        url = QUrl(text, QUrl::TolerantMode);
    } else {
        // Only an absolute path or a file:// address names a file; anything else (a relative name, a
        // command line, another scheme) would depend on where the program happens to run.
        QString path;
        if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl fileUrl(text, QUrl::TolerantMode);
            if (!fileUrl.isValid() || !fileUrl.isLocalFile())
                return refuse(why, notOpenable(target));
            path = fileUrl.toLocalFile();
        } else if (QDir::isAbsolutePath(text)) {
            path = text;
        } else {
            return refuse(why, notOpenable(target));
        }
        const QFileInfo info(path);
        if (!info.exists())
            return refuse(why, notOpenable(target));
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }

    const UrlOpener& opener = installedOpener();
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (opened)
        return true;
    if (isPageAddress(url)) {
        const PageFallback& fallback = installedFallback();
        if (fallback && fallback(url))
            return true;
        if (!url.isLocalFile() || isHtmlFile(url))
            return refuse(why, QStringLiteral("No web browser on this computer opened it."));
    }
    const QFileInfo file(url.toLocalFile());
    return refuse(why, QStringLiteral("No program on this computer opens files like \"%1\". The file is in the "
                                      "folder \"%2\"; open it from there with a program that reads it.")
                           .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())));
}

bool playWavFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    if (QMediaDevices::audioOutputs().isEmpty())
        return false;

    QSoundEffect effect;
    // The sound plays out before the seller's next click counts.
    EventWait wait(EventWait::Input::Excluded);
    bool started = false;
    bool ended = false;
    const auto startWhenReady = [&] {
        if (effect.status() == QSoundEffect::Error) {
            wait.finish();
        } else if (effect.status() == QSoundEffect::Ready && !started) {
            started = true;
            effect.play();
        }
    };
    QObject context; // the connections end before the locals they use
    QObject::connect(&effect, &QSoundEffect::statusChanged, &context, startWhenReady);
    QObject::connect(&effect, &QSoundEffect::playingChanged, &context, [&] {
        if (started && !effect.isPlaying()) {
            ended = true;
            wait.finish();
        }
    });
    QTimer::singleShot(desktop_detail::kLongestSoundMs, &context, [&wait] { wait.finish(); });
    effect.setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    startWhenReady();
    if (effect.status() != QSoundEffect::Error)
        wait.wait();
    effect.stop();
    return ended;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

RunningCopyLock::RunningCopyLock(const QString& appFolder)
{
    // The lock lives in the user's runtime folder, named after the application folder: the check runs
    // before the first run's disclaimer, which must be able to end the program having written nothing
    // into the application folder.
    const QString path = lockPath(appFolder);
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_lock = std::make_unique<QLockFile>(path);
    // The lock is held for hours. Age alone must never make it stale; only a holder that is no
    // longer running does.
    m_lock->setStaleLockTime(0);
    m_acquired = m_lock->tryLock(0);
    m_anotherCopy = !m_acquired && m_lock->error() == QLockFile::LockFailedError;
}

RunningCopyLock::~RunningCopyLock() = default;

QString RunningCopyLock::lockPath(const QString& appFolder)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QByteArray id =
        QCryptographicHash::hash(QDir::cleanPath(appFolder).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(runtime).filePath(QStringLiteral("brindlemark-%1.lock").arg(QString::fromLatin1(id)));
}

} // namespace bm
