#include "listing/shipcalc.h"

#include "core/globals.h"
#include "listing/advancedshipping.h"
#include "listing/postvalidation.h"
#include "listing/valuelists.h"
#include "platform/money.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>

namespace bm {

namespace shipcalc_detail {

// The code of an entry; none chosen (a typed text) counts as position -1, so the size sends 0 and
// the service 2, the codes sitting at position + 1 and position + 3.
QString code(const char* list, const QString& text, int offset)
{
    for (const auto& [entry, code] : valuelistentries(QLatin1String(list))) {
        if (entry == text)
            return code;
    }
    return QString::number(offset - 1);
}

// The handling charge is the rest of the text after its key.
QString restafter(const QString& text, const QString& key)
{
    const qsizetype at = text.indexOf(key);
    return at < 0 ? QString() : text.mid(at + key.size()).trimmed();
}

// A size or service of the listing: its code's entry, else an entry of that very text; otherwise the
// box keeps what it opened with.
QString presetentry(const char* list, const QString& value, int offset, const QString& opened)
{
    if (value.isEmpty())
        return opened;
    const auto all = valuelistentries(QLatin1String(list));
    const std::int64_t position = postnumber(value).scaled(0, Halves::ToEven).value_or(0) - offset;
    QString chosen = opened;
    if (position >= 0 && position < static_cast<std::int64_t>(all.size()))
        chosen = all[static_cast<size_t>(position)].first;
    for (const auto& entry : all) {
        if (entry.first == value)
            chosen = entry.first;
    }
    return chosen;
}

} // namespace shipcalc_detail

namespace scd = shipcalc_detail;

QStringList shipcalcsizes()
{
    return valuelisttexts(QStringLiteral("shipcalc-size"));
}

QStringList shipcalcservices()
{
    return valuelisttexts(QStringLiteral("shipcalc-service"));
}

ShipCalcValues shipcalcdefaults()
{
    ShipCalcValues values;
    values.size = QStringLiteral("Package/Thick Envelope");
    values.service = QStringLiteral("US Postal Service Priority Mail");
    return values;
}

QString buildshipcalcstring(const ShipCalcValues& values)
{
    QString handling = values.handling;
    if (const std::optional<DecimalNumber> number = wholeDecimal(values.handling, NumberRule::Plain))
        handling = moneyText(*number);
    return QStringLiteral("&ShippingCostsSpecified=2&ActualRateShipping=1&HigherUnitWeight=") + values.pounds
           + QStringLiteral("&LowerUnitWeight=") + values.ounces + QStringLiteral("&PackageSize=")
           + scd::code("shipcalc-size", values.size, 1) + QStringLiteral("&ShippingMethod1=")
           + scd::code("shipcalc-service", values.service, 3) + QStringLiteral("&OriginatingZip=") + values.zip
           + QStringLiteral("&HandlingFee=") + handling;
}

ShipCalcValues presetshipcalc(ShipCalcValues opened, const QString& current)
{
    opened.pounds = fragmentfield(current, QStringLiteral("HigherUnitWeight="));
    opened.ounces = fragmentfield(current, QStringLiteral("LowerUnitWeight="));
    opened.size = scd::presetentry("shipcalc-size", fragmentfield(current, QStringLiteral("PackageSize=")), 1,
                                   opened.size);
    opened.service = scd::presetentry("shipcalc-service", fragmentfield(current, QStringLiteral("ShippingMethod1=")),
                                      3, opened.service);
    opened.handling = scd::restafter(current, QStringLiteral("HandlingFee="));
    return opened;
}

QString shipcalcproblem(const ShipCalcValues& values)
{
    if (values.zip.size() < 5)
        return QStringLiteral("ZIP Missing or Invalid");
    if (postnumber(values.pounds).isZero() && postnumber(values.ounces).isZero())
        return QStringLiteral("Package Weight Missing or Invalid");
    return QString();
}

QString shipcalcdefaultsfile()
{
    return g().apppath + QStringLiteral("/Config/_Shipping_Calc.cfg");
}

QByteArray shipcalcdefaultsbytes(const ShipCalcValues& values)
{
    QByteArray bytes;
    for (const QString& line : {values.pounds, values.ounces, values.size, values.service, values.zip, values.handling,
                                QString(), QString(), QString()})
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

std::optional<ShipCalcValues> parseshipcalcdefaults(const QByteArray& bytes, const ShipCalcValues& opened)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // A last line ended by its line break leaves an empty piece behind it, which is no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 6)
        return std::nullopt;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    ShipCalcValues values = opened;
    values.pounds = lines[0];
    values.ounces = lines[1];
    values.size = lines[2];
    values.service = lines[3];
    values.zip = lines[4];
    values.handling = lines[5];
    return values;
}

ShipCalcValues loadshipcalcdefaults(const ShipCalcValues& opened)
{
    QFile file(shipcalcdefaultsfile());
    if (!file.exists())
        return opened;
    if (!file.open(QIODevice::ReadOnly))
        return opened;
    const std::optional<ShipCalcValues> values = parseshipcalcdefaults(file.readAll(), opened);
    file.close();
    if (!values) {
        // A file cut short is of no use to the next opening either.
        QFile::remove(shipcalcdefaultsfile());
        return opened;
    }
    return *values;
}

bool saveshipcalcdefaults(const ShipCalcValues& values)
{
    try {
        // Written whole from the values the window shows, nothing of the old file in them: one that
        // cannot be read is replaced too, not refused as a table file is (the window would drop
        // every later save of the defaults without a word).
        const QByteArray bytes = shipcalcdefaultsbytes(values);
        SaveFile file(shipcalcdefaultsfile());
        file.write(bytes.constData(), bytes.size());
        file.commit();
        return true;
    } catch (const TableFileError&) {
        return false;
    }
}

} // namespace bm
