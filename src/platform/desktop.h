#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace bm {

// Opens an http(s) address in the desktop's browser, or an existing local file in its program.
// Anything else (another scheme, a missing file, a command line) is refused: answers false with the
// reason in *why.
bool openUrlOrFile(const QString& target, QString* why = nullptr);

// Plays a .wav file to its end (the caller waits, as the refresh sounds expect). Failures are ignored.
void playWavFile(const QString& path);

QString clipboardText();
void setClipboardText(const QString& text);

// Held for the life of the program: tells whether another copy runs with the same application folder.
class RunningCopyLock
{
public:
    explicit RunningCopyLock(const QString& appFolder);
    ~RunningCopyLock();
    // True when this copy holds the lock; false when another running copy has it.
    bool acquired() const { return m_acquired; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
};

} // namespace bm
