#include "platform/rowbytes.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace bm {

struct RowBytes::Block {
    qsizetype refs;
    qsizetype capacity;
    // The bytes follow the header, then kReadSlack zero bytes.
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

RowBytes::Block* allocateBlock(qsizetype capacity, RowBytes::Block* old = nullptr)
{
    static_assert(sizeof(RowBytes::Block) % 16 == 0, "the bytes start aligned for vector loads");
    const size_t bytes = sizeof(RowBytes::Block) + static_cast<size_t>(capacity) + RowBytes::kReadSlack;
    void* memory = old ? std::realloc(old, bytes) : std::malloc(bytes);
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

RowBytes& RowBytes::operator=(RowBytes&& other) noexcept
{
    if (this != &other) {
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

RowBytes::~RowBytes()
{
    release();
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
