// Pasted sale e-mails: the line ends made CR LF, the notice's kind told by its marker, and the values
// cut from it by the readers' shared rule with their date, money and e-mail conversions, and the
// one-line address of an auction notice split into lines. The input is split at its first NUL bytes
// into the notice, a label and a name.

#include "fuzzsupport.h"

#include "invoice/nonebaysale.h"
#include "invoice/saleemails.h"

#include <QRegularExpression>

#include <cstdlib>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = bm::fuzz::bytesOf(data, size).split('\0');
    const QString pasted = QString::fromUtf8(parts.value(0));
    const QString label = QString::fromUtf8(parts.value(1));
    const QString name = QString::fromUtf8(parts.value(2));

    // Every line end is a CR LF afterwards: no CR without its LF, no LF without its CR.
    const QString text = bm::withcrlflineends(pasted);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r'))
            require(i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'));
        if (text.at(i) == QLatin1Char('\n'))
            require(i > 0 && text.at(i - 1) == QLatin1Char('\r'));
    }
    require(bm::withcrlflineends(text) == text);
    bm::saleemailkind(text);

    static const QRegularExpression money(QStringLiteral("^-?[0-9]*\\.[0-9][0-9]$"));
    static const QRegularExpression when(QStringLiteral("^[A-Z][a-z][a-z]-[0-9][0-9]-[0-9]{4} [0-9][0-9]:[0-9][0-9]:[0-9][0-9]$"));
    if (!label.isEmpty()) {
        const std::optional<bm::NoticeValue> value = bm::noticevalue(text, label);
        require(value.has_value() == text.contains(label));
        if (value && value->wholeline) {
            // The rest of one line, without the spaces around it.
            require(!value->text.contains(QStringLiteral("\r\n")));
            require(!value->text.startsWith(QLatin1Char(' ')) && !value->text.endsWith(QLatin1Char(' ')));
            const QString amount = bm::noticemoney(value->text);
            require(amount == value->text || money.match(amount).hasMatch());
            const QString date = bm::noticedate(value->text);
            require(date == value->text || when.match(date).hasMatch());
            require(value->text.startsWith(bm::noticeemail(value->text)));
        }
        try {
            const std::optional<bm::NoticeValue> strict = bm::noticevalue(text, label, true);
            require(!strict || strict->wholeline);
        } catch (const bm::SaleEmailError&) {
            require(value && !value->wholeline);
        }
    }

    // The address keeps everything but the comma it drops, the blanks around the split and the country.
    QString address = text.left(4096);
    for (bool keepcountry : {false, true}) {
        QString cleaned = address;
        const QString stored = bm::fixcountryline(name, cleaned, keepcountry);
        require(stored == name + QStringLiteral("\r\n") + cleaned);
        require(keepcountry || !cleaned.contains(QStringLiteral(", United States")));
        require(cleaned.size() <= address.size() + 2);
    }
    return 0;
}
