#pragma once

// What every fuzz target needs: a Qt application object, an application folder of its own in a
// temporary folder, and stand-ins for the prompts and the secret store, so a reader that reports
// damage or moves a password never waits for a person or reaches the desktop.

#include "core/appfolders.h"
#include "core/globals.h"
#include "platform/desktop.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/secrets.h"
#include "web/siteaddresses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bm::fuzz {

class MemorySecrets final : public SecretStore
{
public:
    std::optional<QString> read(const QString& name) override
    {
        return m_values.contains(name) ? std::optional<QString>(m_values.value(name)) : std::nullopt;
    }
    bool write(const QString& name, const QString& value) override
    {
        m_values.insert(name, value);
        return true;
    }
    bool remove(const QString& name) override { return m_values.remove(name) > 0; }

private:
    QHash<QString, QString> m_values;
};

// Once per process: the application object and a fresh application folder with its sub-folders.
inline void setUp(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // In memory where the machine has a folder for it: the readers save atomically, and a sync of
    // every file to a disk would make each input take milliseconds.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto inMemory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/brindlemark-fuzz-XXXXXX"));
        return inMemory->isValid() ? std::move(inMemory) : std::make_unique<QTemporaryDir>();
    }();
    // Every message box answered as a closed one is.
    static UnattendedDialogHost dialogs([](MsgButtons) { return MsgResult::Cancel; });
    static MemorySecrets secrets;
    g().apppath = folder->path() + QStringLiteral("/Brindlemark");
    makefolders();
    installDialogHost(&dialogs);
    installSecretStore(&secrets);
    // A lookup that forces a download is refused before anything is sent (plain http elsewhere), and
    // the vendor's help page it would open goes nowhere.
    setSiteAddressesForTests(WebSites{QStringLiteral("http://vendor.invalid"), QStringLiteral("http://ebay.invalid"),
                                      QStringLiteral("http://paypal.invalid"),
                                      QStringLiteral("http://postal.invalid"), QStringLiteral("http://ups.invalid")});
    setUrlOpener([](const QUrl&) { return true; });
    // The main window as the settings files read it (a line absent from config.cfg takes its value
    // from the window's size; Screen.cfg is written from its place): fixed, there is no window.
    MainWindowModel::State window;
    window.screenTwips = QSize(19200, 14400);
    window.innerWidth = Twips(12000);
    window.gridHeight = Twips(4000);
    windowstate().mainwindow.setState(window);
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Writes the input as `relative` under the application folder; the files a reader keeps aside are
// removed afterwards by emptyFolder, so each input starts from the same folder.
inline QString writeInput(const QString& relative, const QByteArray& bytes)
{
    const QString path = g().apppath + QLatin1Char('/') + relative;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

inline void emptyFolder(const QString& relative)
{
    QDir dir(g().apppath + QLatin1Char('/') + relative);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

} // namespace bm::fuzz
