#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;
class QUrl;

namespace bm {

// True for an http or https address naming a host: the only addresses the program opens in a
// browser, its own pane or the desktop's.
bool isWebAddress(const QString& text);
// True for http(s) addresses of this computer (the simulator): the one place where an address that
// must be https may be plain http.
bool isLoopbackAddress(const QUrl& url);

// Opens an http(s) address in the desktop's browser, or an existing local file (or folder) in its
// program. Anything else (another scheme, a missing file, a command line) is refused: answers false
// with the reason in *why.
bool openUrlOrFile(const QString& target, QString* why = nullptr);

// What finally hands an accepted address to the desktop (QDesktopServices::openUrl). Tests replace
// it so that no browser starts; an empty function puts the desktop's back.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

// Where a page goes when the desktop cannot open it (no default browser, no program for the file):
// web addresses, .htm or .html files and .txt files are handed to it, and it answers whether it shows
// them (the main window puts them in its browser pane). Other files (a PDF, a CSV table) the pane
// would not show. An empty function leaves the desktop's failure.
using PageFallback = std::function<bool(const QUrl&)>;
void setPageFallback(PageFallback fallback);
// True for a web address, a local .htm/.html file or a local .txt file: what the program's own
// browser pane can show.
bool isPageAddress(const QUrl& url);

// Plays a .wav file to its end (the caller waits, as the refresh sounds expect). Failures are
// ignored: a missing file, a file that is no sound or a desktop without audio output returns at
// once, and a device that never reports the end is given up after a while. Answers whether the
// sound was played to its end.
bool playWavFile(const QString& path);

QString clipboardText();
void setClipboardText(const QString& text);

// Held for the life of the program: tells whether another copy runs with the same application folder.
// A lock left behind by a copy that died is taken over.
class RunningCopyLock
{
public:
    explicit RunningCopyLock(const QString& appFolder);
    ~RunningCopyLock();
    // True when this copy holds the lock; false when another running copy has it.
    bool acquired() const { return m_acquired; }
    // True only when the lock is held by another running copy, as opposed to a folder where no lock
    // file can be made at all.
    bool anotherCopyRuns() const { return m_anotherCopy; }
    // Where the lock of a copy using that application folder lives (outside the folder itself).
    static QString lockPath(const QString& appFolder);

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
    bool m_anotherCopy = false;
};

} // namespace bm
