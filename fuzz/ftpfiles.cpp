// The picture host's inputs: a folder listing as a server sends it (first byte even) and ftp.cfg
// (first byte odd); the rest is the content.

#include "fuzzsupport.h"

#include "ftp/ftpsettings.h"
#include "platform/ftp.h"

#include <cstdlib>

namespace {

bool sameSettings(const bm::FtpSettings& a, const bm::FtpSettings& b)
{
    return a.ftpremotedir == b.ftpremotedir && a.ftphost == b.ftphost && a.ftpusername == b.ftpusername
        && a.ftpautorename == b.ftpautorename && a.ftpsetupdone == b.ftpsetupdone && a.ftpownclient == b.ftpownclient
        && a.maxpixnumber == b.maxpixnumber && a.ftppassword == b.ftppassword;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = bm::fuzz::bytesOf(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        // Whatever a server lists, each entry read is a name a folder can hold and a size.
        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
        for (const bm::FtpEntry& entry : bm::parseFtpListing(bytes, now)) {
            if (entry.name.isEmpty() || entry.name == QLatin1String(".") || entry.name == QLatin1String("..")
                || entry.size < 0)
                std::abort();
        }
        return 0;
    }
    bm::fuzz::writeInput(QStringLiteral("Config/ftp.cfg"), bytes);
    bm::loadftpconfig();
    const bm::FtpSettings read = bm::ftpsettings();
    if (read.maxpixnumber < 1 || read.maxpixnumber > 32767)
        std::abort();
    // What was read is written with the password's line empty and reads back the same.
    const QByteArray written = bm::ftpconfigbytes(read);
    if (!written.startsWith("\r\n"))
        std::abort();
    bm::fuzz::writeInput(QStringLiteral("Config/ftp.cfg"), written);
    bm::loadftpconfig();
    if (!sameSettings(read, bm::ftpsettings()))
        std::abort();
    return 0;
}
