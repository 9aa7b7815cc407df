/*
 * Sifts table lines by their raw bytes. The constructor turns each text into the lower-cased form
 * the file would hold, or sets m_everyLine for one that bytes cannot decide. mayHold keeps a line
 * at once for that flag or a non-ASCII byte, and otherwise searches it for the needles in turn.
 * Each scanner has an SSE2 form in steps of 16 bytes and a plain loop with the same answer;
 * without SSE2 the vector argument changes nothing.
 */
#include "platform/linescan.h"

#include "platform/tableline.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bm {

namespace linescan_detail {

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool equalsIgnoringAsciiCase(const char* at, QByteArrayView lowerNeedle)
{
    for (qsizetype i = 0; i < lowerNeedle.size(); ++i)
        if (lowerAscii(at[i]) != lowerNeedle[i])
            return false;
    return true;
}

} // namespace

bool holdsIgnoringAsciiCase(QByteArrayView line, QByteArrayView lowerNeedle, bool vector)
{
    const qsizetype n = lowerNeedle.size();
    // Besides being the right answer, this keeps lowerNeedle[n - 1] below in range.
    if (n == 0)
        return true;
    if (line.size() < n)
        return false;
    const char* const p = line.data();
    const qsizetype starts = line.size() - n + 1;   // positions where the needle may begin
#if defined(__SSE2__)
    if (vector) {
        // Candidates where the first and the last byte fit, both compared with bit 0x20 set (it
        // folds the letters' case; other bytes it merges are sorted out by the exact compare).
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i first = _mm_set1_epi8(static_cast<char>(lowerNeedle[0] | 0x20));
        const __m128i last = _mm_set1_epi8(static_cast<char>(lowerNeedle[n - 1] | 0x20));
        for (qsizetype s = 0; s < starts; s += 16) {
            // One step tests 16 starting positions. For a needle of 3 bytes, a covers s to s + 15
            // and b covers s + 2 to s + 17, so bit i of the mask stands for a needle beginning at
            // s + i.
            const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s)), caseBit);
            const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s + n - 1)), caseBit);
            auto mask = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            // Drops positions where the needle would run past the line: with starts = 20, the step
            // at s = 16 keeps only the low 4 bits.
            if (starts - s < 16)
                mask &= (std::uint32_t(1) << (starts - s)) - 1;
            while (mask) {
                const int i = std::countr_zero(mask);
                mask &= mask - 1;
                if (equalsIgnoringAsciiCase(p + s + i, lowerNeedle))
                    return true;
            }
        }
        return false;
    }
#endif
    for (qsizetype s = 0; s < starts; ++s)
        if (equalsIgnoringAsciiCase(p + s, lowerNeedle))
            return true;
    return false;
}

bool holdsNonAscii(QByteArrayView line, bool vector)
{
    const char* const p = line.data();
    const qsizetype size = line.size();
#if defined(__SSE2__)
    if (vector) {
        for (qsizetype s = 0; s < size; s += 16) {
            // movemask collects the top bit of each byte, which is set exactly for bytes from 0x80
            // up.
            auto mask = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s))));
            if (size - s < 16)
                mask &= (std::uint32_t(1) << (size - s)) - 1;
            if (mask)
                return true;
        }
        return false;
    }
#endif
    return std::any_of(p, p + size, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace linescan_detail

LineTextScan::LineTextScan(const QStringList& texts)
{
    for (const QString& text : texts) {
        const QByteArray bytes = text.toUtf8();
        if (bytes.isEmpty()
            || std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            m_everyLine = true;
            continue;
        }
        QByteArray written(tableline::escapedSize(bytes), Qt::Uninitialized);
        tableline::writeEscaped(written.data(), bytes);
        // Lower-cased last: the scan folds only the line's letters, so a capital left in the
        // needle would never match.
        m_needles.push_back(written.toLower());
    }
}

bool LineTextScan::mayHold(QByteArrayView line) const
{
    constexpr bool kVector = true;
    if (m_everyLine || linescan_detail::holdsNonAscii(line, kVector))
        return true;
    return std::any_of(m_needles.begin(), m_needles.end(), [&](const QByteArray& needle) {
        return linescan_detail::holdsIgnoringAsciiCase(line, needle, kVector);
    });
}

} // namespace bm
