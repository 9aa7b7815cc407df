#include "platform/rowbytes.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace bm {

struct RowBytes::Block {
    qsizetype refs;
    qsizetype capacity;
    // The bytes follow the header, then kReadSlack zero bytes.
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// A block for a whole folder file is touched page by page as the file is read into it; in pages of
// 4 KiB that is a fault per page, which costs a load more than the read itself. Such a block is
// asked for in large pages where the system gives them (it still frees with std::free).
void* allocateBytes(size_t bytes)
{
#ifdef __linux__
    constexpr size_t kLargePage = size_t(2) << 20;
    if (bytes >= 4 * kLargePage) {
        const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        void* memory = nullptr;
        if (posix_memalign(&memory, kLargePage, rounded) != 0)
            return nullptr;
        madvise(memory, rounded, MADV_HUGEPAGE); // only advice: refused, the block has small pages
        return memory;
    }
#endif
    return std::malloc(bytes);
}

RowBytes::Block* allocateBlock(qsizetype capacity, RowBytes::Block* old = nullptr)
{
    static_assert(sizeof(RowBytes::Block) % 16 == 0, "the bytes start aligned for vector loads");
    const size_t bytes = sizeof(RowBytes::Block) + static_cast<size_t>(capacity) + RowBytes::kReadSlack;
    void* memory = old ? std::realloc(old, bytes) : allocateBytes(bytes);
    if (!memory)
        throw std::bad_alloc();
    auto* block = static_cast<RowBytes::Block*>(memory);
    if (!old)
        block->refs = 1;
    block->capacity = capacity;
    std::memset(block->bytes() + capacity, 0, RowBytes::kReadSlack);
    return block;
}

} // namespace

RowBytes::RowBytes() noexcept
    : m_data(kNoBytes)
{
}

RowBytes::RowBytes(Block* block, const char* data, qsizetype size) noexcept
    : m_block(size > 0 ? block : nullptr)   // an empty slice keeps no block alive
    , m_data(size > 0 ? data : kNoBytes)
    , m_size(size)
{
    if (m_block)
        ++m_block->refs;
}

RowBytes::RowBytes(const RowBytes& other) noexcept
    : m_block(other.m_block)
    , m_data(other.m_data)
    , m_size(other.m_size)
{
    if (m_block)
        ++m_block->refs;
}


RowBytes& RowBytes::operator=(const RowBytes& other) noexcept
{
    if (this != &other) {
        if (other.m_block)
            ++other.m_block->refs;
        release();
        m_block = other.m_block;
        m_data = other.m_data;
        m_size = other.m_size;
    }
    return *this;
}

void RowBytes::release() noexcept
{
    if (m_block && --m_block->refs == 0)
        std::free(m_block);
    m_block = nullptr;
}

RowBytes RowBytes::copyOf(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    RowBlock block(bytes.size());
    std::memcpy(block.data(), bytes.data(), static_cast<size_t>(bytes.size()));
    return block.take(bytes.size());
}

RowBlock::RowBlock(qsizetype capacity)
    : m_block(allocateBlock(capacity))
{
}

RowBlock::~RowBlock()
{
    if (--m_block->refs == 0)
        std::free(m_block);
}

char* RowBlock::data()
{
    return m_block->bytes();
}

const char* RowBlock::data() const
{
    return m_block->bytes();
}

qsizetype RowBlock::capacity() const
{
    return m_block->capacity;
}

void RowBlock::grow(qsizetype capacity)
{
    if (capacity > m_block->capacity)
        m_block = allocateBlock(capacity, m_block);
}

RowBytes RowBlock::slice(qsizetype offset, qsizetype size) const
{
    return RowBytes(m_block, m_block->bytes() + offset, size);
}

RowBytes RowBlock::take(qsizetype size)
{
    return RowBytes(m_block, m_block->bytes(), size);
}

} // namespace bm
