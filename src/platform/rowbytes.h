#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>

namespace bm {

// The bytes of one grid row, shared without a copy by any number of rows, grids and snapshots: a
// slice of a reference-counted block. A table file is read into one block that all its rows slice,
// so a load makes no allocation per row and keeps the file's bytes once; a row that changes gets a
// block of its own, or a slice of one that a change of many rows writes their new lines into one
// after another. The bytes never change once a slice of them exists. Every block keeps
// kReadSlack zero bytes after its end, so that a scanner may load a whole vector past the last byte
// of any slice (it ignores what lies past the end). The counts are not atomic: grids live on the
// window thread.
class RowBytes
{
public:
    static constexpr qsizetype kReadSlack = 64;

    RowBytes() noexcept;
    RowBytes(const RowBytes& other) noexcept;
    RowBytes(RowBytes&& other) noexcept
        : m_block(other.m_block)
        , m_data(other.m_data)
        , m_size(other.m_size)
    {
        other.m_block = nullptr;
        other.m_data = kNoBytes;
        other.m_size = 0;
    }
    RowBytes& operator=(const RowBytes& other) noexcept;
    // Inline, and a release only for bytes held: a grid closing up a million rows moves each once.
    RowBytes& operator=(RowBytes&& other) noexcept
    {
        if (this != &other) {
            if (m_block)
                release();
            m_block = other.m_block;
            m_data = other.m_data;
            m_size = other.m_size;
            other.m_block = nullptr;
            other.m_data = kNoBytes;
            other.m_size = 0;
        }
        return *this;
    }
    ~RowBytes()
    {
        if (m_block)
            release();
    }

    // A block of its own holding a copy of `bytes`.
    static RowBytes copyOf(QByteArrayView bytes);

    const char* data() const { return m_data; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QByteArrayView view() const { return {m_data, m_size}; }
    // Whether both are slices of one block (a row put back shares its bytes with the row it was).
    bool sharesBlockWith(const RowBytes& other) const { return m_block && m_block == other.m_block; }

    struct Block;   // the count, the capacity, then the bytes (rowbytes.cpp)

private:
    // What an empty RowBytes points at: readable like the slack of every block.
    alignas(64) static constexpr char kNoBytes[kReadSlack] = {};
    friend class RowBlock;
    RowBytes(Block* block, const char* data, qsizetype size) noexcept;
    void release() noexcept;

    Block* m_block = nullptr;
    const char* m_data;
    qsizetype m_size = 0;
};

// A block being filled: the reader's buffer for a whole file, or the bytes of a row being made.
// No slice covers bytes still being written: a block may hand out slices of what is written while
// it is filled further past them, and is never grown once a slice of it exists; `slice` hands out
// RowBytes that keep it alive after the RowBlock itself is gone.
class RowBlock
{
public:
    // Room for `capacity` bytes (throws std::bad_alloc).
    explicit RowBlock(qsizetype capacity);
    ~RowBlock();
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;

    char* data();
    const char* data() const;
    qsizetype capacity() const;
    // More room, the bytes kept; only while no slice was taken (throws std::bad_alloc).
    void grow(qsizetype capacity);
    RowBytes slice(qsizetype offset, qsizetype size) const;
    // The whole block as one RowBytes of `size` bytes (a row that was made in it).
    RowBytes take(qsizetype size);

private:
    RowBytes::Block* m_block;
};

// While one lives on a thread, a large block (a whole folder file's, 8 MiB or more) whose last
// slice goes on that thread is kept instead of freed, and the next large block asked for there takes
// its memory, shrunk or grown to the size asked: a folder read right after the grid let go of the
// one it held (a switch, each folder of a search's walk) reuses pages the process has, where fresh
// ones must be cleared by the system first, page by page, which costs a load of a large folder more
// than its read (and on a virtual machine each fresh page also costs the host a fault). One block is
// kept at a time (the larger one). Blocks of a megabyte up to that size (a smaller folder's file, the
// buffer a streaming scan reads each file into) are kept alike, two at a time (the larger ones), and
// lent as they are to the next such block one of them holds whole (the smallest that does); inside a
// scope such blocks are asked for in a grain of 256 KiB, so that folders of about the same size fit
// each other's: a walk over many folders reads each into pages the one before let go of. What is
// left when the outermost scope ends is freed.
class RowBlockReuse
{
public:
    RowBlockReuse();
    ~RowBlockReuse();
    RowBlockReuse(const RowBlockReuse&) = delete;
    RowBlockReuse& operator=(const RowBlockReuse&) = delete;
};

// Asks the processor to bring the first `bytes` of a row's bytes into the cache ahead of their
// reading. A pass over a sorted grid meets its rows' bytes in no order the processor can guess, and
// waits for the memory at every row unless the rows ahead were asked for.
inline void prefetchRowBytes(const RowBytes& row, qsizetype bytes)
{
#if defined(__GNUC__)
    const qsizetype size = bytes < row.size() ? bytes : row.size();
    for (qsizetype at = 0; at < size; at += 64)
        __builtin_prefetch(row.data() + at);
#else
    Q_UNUSED(row);
    Q_UNUSED(bytes);
#endif
}

} // namespace bm
