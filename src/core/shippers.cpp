#include "core/shippers.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <stdexcept>

namespace bm {
namespace shippers_detail {

// Enough to ride out a passing failure; a folder that cannot be written will not change its mind.
constexpr int kShipperWriteAttempts = 3;

QStringList splitChoiceLines(const QByteArray& bytes)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    // Lists kept by hand, or by an earlier version, may be 8-bit Windows text: "Päckchen" stays
    // itself instead of becoming a replacement character that a chosen entry would carry into records.
    QStringList lines = decodeUtf8OrWindows1252(bytes).split(lineEnd);
    // The line end of the last line does not start another entry.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList builtInChoiceList(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("a default choice list is missing from the program");
    return splitChoiceLines(file.readAll());
}

QByteArray choiceListBytes(const QStringList& entries)
{
    QByteArray bytes;
    for (const QString& entry : entries)
        bytes += entry.toUtf8() + "\r\n";
    return bytes;
}

bool writeDefaultChoiceList(const QString& path, const QStringList& entries, int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        if (QFile::exists(path))
            return true;
        try {
            writeFileAtomically(path, choiceListBytes(entries));
            return true;
        } catch (const TableFileError&) {
            // Atomic: nothing partly written is left behind to delete before the next attempt.
        }
    }
    return QFile::exists(path);
}

// The seller keeps these lists by hand: a file that cannot be read as a list is moved aside, never
// deleted, before the default list takes its place, and the seller is told where it went.
QStringList choiceListWithRepair(const QString& path, const std::function<bool()>& createDefault,
                                 std::optional<Failure>& told)
{
    if (const std::optional<QStringList> list = readchoicelist(path))
        return *list;
    if (!QFile::exists(path))
        return {};
    // A list that cannot be read for its permissions is not damaged: it stays as it is.
    if (tellunreadablefile(path, QStringLiteral("Error Reading List"), told))
        return {};
    const QString aside = keepDamagedFileAside(path);
    QString text = QStringLiteral("Error #75 | %1 could not be read. ").arg(QFileInfo(path).fileName());
    text += aside.isEmpty() ? QStringLiteral("It could not be kept aside, so it is left as it is.")
                            : QStringLiteral("It was kept as %1 and the default list was written in its place.")
                                  .arg(QFileInfo(aside).fileName());
    told = Failure::inMessageBox(text, QStringLiteral("Error Reading List"), MsgIcon::Exclamation);
    if (aside.isEmpty())
        return {};
    createDefault();
    return readchoicelist(path).value_or(QStringList());
}

} // namespace shippers_detail

QString shippersfilepath()
{
    return g().apppath + QStringLiteral("/Config/Shippers.cfg");
}

QString paymethodsfilepath()
{
    return g().apppath + QStringLiteral("/Config/PayMethods.cfg");
}

QStringList defaultshippers()
{
    static const QStringList list = shippers_detail::builtInChoiceList(QStringLiteral(":/core/shippers.txt"));
    return list;
}

QStringList defaultpaymethods()
{
    static const QStringList list = shippers_detail::builtInChoiceList(QStringLiteral(":/core/paymethods.txt"));
    return list;
}

bool createdefaultshippers()
{
    if (QFile::exists(shippersfilepath()))
        return true;
    return shippers_detail::writeDefaultChoiceList(shippersfilepath(), defaultshippers(),
                                                   shippers_detail::kShipperWriteAttempts);
}

bool createdefaultpaymethods()
{
    if (QFile::exists(paymethodsfilepath()))
        return true;
    return shippers_detail::writeDefaultChoiceList(paymethodsfilepath(), defaultpaymethods(), 1);
}

std::optional<QStringList> readchoicelist(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return shippers_detail::splitChoiceLines(bytes);
}

QStringList shipperlist(std::optional<Failure>& told)
{
    return shippers_detail::choiceListWithRepair(shippersfilepath(), createdefaultshippers, told);
}

QStringList paymethodlist(std::optional<Failure>& told)
{
    return shippers_detail::choiceListWithRepair(paymethodsfilepath(), createdefaultpaymethods, told);
}

namespace shippers_detail {

// The forms without `told`, kept for the invoice windows until they show what the lists tell; the
// box goes with them.
QStringList toldAtOnce(QStringList (*list)(std::optional<Failure>&))
{
    std::optional<Failure> told;
    QStringList entries = list(told);
    if (told)
        msgbox(told->shownText(), MsgButtons::OkOnly, told->title, told->icon);
    return entries;
}

} // namespace shippers_detail

QStringList shipperlist()
{
    return shippers_detail::toldAtOnce(shipperlist);
}

QStringList paymethodlist()
{
    return shippers_detail::toldAtOnce(paymethodlist);
}

} // namespace bm
