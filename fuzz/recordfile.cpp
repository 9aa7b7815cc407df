// Fixed-length record files (Index.dat, the buyer files): the first byte chooses the record length,
// the rest is the file.

#include "fuzzsupport.h"

#include "platform/recordfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int length = 1 + data[0] % 96;
    const QString path = bm::fuzz::writeInput(QStringLiteral("Data/fuzz.rec"), bm::fuzz::bytesOf(data + 1, size - 1));
    try {
        bm::RecordFile file(path, length);
        for (int n = 1; n <= file.count(); ++n) {
            const QByteArray record = file.get(n);
            for (int offset = 0; offset < length; offset += 7) {
                bm::readTextField(record, offset, length - offset);
                if (offset + 4 <= length)
                    bm::readInt32Field(record, offset);
                if (offset + 2 <= length)
                    bm::readInt16Field(record, offset);
            }
        }
    } catch (const bm::RecordFileError&) {
    }
    return 0;
}
