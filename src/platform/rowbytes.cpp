#include "platform/rowbytes.h"

#include "platform/freshpages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <malloc.h>
#include <unistd.h>
#endif

namespace bm {

struct RowBytes::Block {
    qsizetype refs;
    qsizetype capacity;
    // The bytes follow the header, then kReadSlack zero bytes.
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace rowbytes_detail {

size_t blockBytes(qsizetype capacity)
{
    return sizeof(RowBytes::Block) + static_cast<size_t>(capacity) + RowBytes::kReadSlack;
}

// A block for a whole folder file is touched page by page as the file is read into it; in pages of
// 4 KiB that is a fault per page, which costs a load more than the read itself. A block of 8 MiB or
// more is therefore a mapping of its own in large pages (where the system gives them), whole large
// pages long: one region, so that it can be grown or shrunk by moving its pages, never by copying
// its bytes. Smaller blocks come from malloc. The capacity tells the one from the other.
#ifdef __linux__
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kMappedBlockBytes = 4 * kLargePage;

bool isMapped(qsizetype capacity)
{
    return blockBytes(capacity) >= kMappedBlockBytes;
}

size_t mappedLength(qsizetype capacity)
{
    return (blockBytes(capacity) + kLargePage - 1) / kLargePage * kLargePage;
}

// A region of `length` bytes starting on a large page, asked for in large pages (only advice:
// refused, it has small pages); nothing when the system has no room.
void* mapBytes(size_t length)
{
    void* wide = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (wide == MAP_FAILED)
        return nullptr;
    char* const begin = static_cast<char*>(wide);
    char* const aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(begin) + kLargePage - 1) & ~(kLargePage - 1));
    if (aligned > begin)
        munmap(begin, static_cast<size_t>(aligned - begin));
    if (begin + kLargePage > aligned)
        munmap(aligned + length, static_cast<size_t>(begin + kLargePage - aligned));
    madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

// The region moved to `newLength` bytes (its pages kept, the ones past a shorter end given back);
// nothing, the region as it was, when the system has no room.
void* remapBytes(void* memory, size_t oldLength, size_t newLength)
{
    if (oldLength == newLength)
        return memory;
    void* moved = mremap(memory, oldLength, newLength, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

#else
bool isMapped(qsizetype)
{
    return false;
}
#endif

void releaseMemory(RowBytes::Block* block) noexcept
{
#ifdef __linux__
    if (isMapped(block->capacity)) {
        munmap(block, mappedLength(block->capacity));
        return;
    }
#endif
    std::free(block);
}

// A block of a megabyte or more that is not a mapping of its own (a smaller folder file's, a scan's
// buffer) is kept too while a scope is open, in one of two places: a walk reads a scan's buffer and a
// folder's block one after the other, each let go before the next folder's pair is asked for, and
// both can then come back without fresh pages (which malloc hands out anew for a block this size,
// each cleared by the system first). A kept block is lent only to a block it holds whole, as it is
// (never moved or cut, which would cost fresh pages again); such blocks asked for inside a scope are
// rounded up to a grain, so that folders of about the same size fit each other's.
constexpr size_t kKeptHeapSpares = 2;
constexpr size_t kKeptHeapBlockBytes = size_t(1) << 20;
constexpr size_t kKeptHeapGrain = size_t(256) << 10;

bool isKeptHeapBlock(qsizetype capacity)
{
    return !isMapped(capacity) && blockBytes(capacity) >= kKeptHeapBlockBytes;
}

// What a block this size is asked of malloc for inside a scope: rounded up to the grain.
size_t keptHeapBytes(qsizetype capacity)
{
    return (blockBytes(capacity) + kKeptHeapGrain - 1) / kKeptHeapGrain * kKeptHeapGrain;
}

// The bytes a heap block has room for, its header and slack included (its capacity says only what
// its last owner asked for, which may be less).
size_t heapRoom(RowBytes::Block* block)
{
#if defined(__linux__) && defined(__GLIBC__)
    return malloc_usable_size(block);
#else
    return blockBytes(block->capacity);
#endif
}

// The reuse scopes open on this thread and the blocks they keep.
struct Reuse {
    int depth = 0;
    RowBytes::Block* spare = nullptr;
    std::array<RowBytes::Block*, kKeptHeapSpares> heapSpares{};
    std::array<size_t, kKeptHeapSpares> heapSpareBytes{};   // the room of each (heapRoom)
};

Reuse& reuse()
{
    thread_local Reuse r;
    return r;
}

// Kept for the next block of its kind while a scope is open (a mapping: the larger of two; a heap
// block of a megabyte or more: the larger ones of those kept), else freed.
void freeBlock(RowBytes::Block* block) noexcept
{
    Reuse& r = reuse();
    if (r.depth > 0 && isMapped(block->capacity)) {
        if (!r.spare || r.spare->capacity < block->capacity)
            std::swap(r.spare, block);
        if (!block)
            return;
    }
    if (r.depth > 0 && isKeptHeapBlock(block->capacity)) {
        // An empty place takes it; else it takes the place of the smallest kept, if larger.
        size_t bytes = heapRoom(block);
        const size_t place = static_cast<size_t>(std::min_element(r.heapSpareBytes.begin(), r.heapSpareBytes.end()) - r.heapSpareBytes.begin());
        if (!r.heapSpares[place] || r.heapSpareBytes[place] < bytes) {
            std::swap(r.heapSpares[place], block);
            std::swap(r.heapSpareBytes[place], bytes);
        }
        if (!block)
            return;
    }
    releaseMemory(block);
}

// The smallest kept heap block with room for `bytes`, taken; null when none has.
RowBytes::Block* takeHeapSpare(Reuse& r, size_t bytes)
{
    size_t best = kKeptHeapSpares;
    for (size_t i = 0; i < kKeptHeapSpares; ++i) {
        if (r.heapSpares[i] && r.heapSpareBytes[i] >= bytes && (best == kKeptHeapSpares || r.heapSpareBytes[i] < r.heapSpareBytes[best]))
            best = i;
    }
    if (best == kKeptHeapSpares)
        return nullptr;
    r.heapSpareBytes[best] = 0;
    return std::exchange(r.heapSpares[best], nullptr);
}

// Memory for a block of `capacity` bytes: the kept block's pages where a scope keeps one, else fresh.
void* allocateBytes(qsizetype capacity)
{
#ifdef __linux__
    if (isMapped(capacity)) {
        Reuse& r = reuse();
        if (r.depth > 0 && r.spare) {
            RowBytes::Block* spare = std::exchange(r.spare, nullptr);
            if (void* memory = remapBytes(spare, mappedLength(spare->capacity), mappedLength(capacity)))
                return memory;
            releaseMemory(spare);
        }
        return mapBytes(mappedLength(capacity));
    }
#endif
    if (Reuse& r = reuse(); r.depth > 0 && isKeptHeapBlock(capacity)) {
        // The kept block as it is (its pages the process has), or a fresh one of the grain.
        if (RowBytes::Block* spare = takeHeapSpare(r, blockBytes(capacity)))
            return spare;
        void* memory = std::malloc(keptHeapBytes(capacity));
        if (memory)
            askForPages(memory, keptHeapBytes(capacity));
        return memory;
    }
    // A block below that size but still a folder file's (a megabyte or more) comes from malloc in
    // small pages; fresh ones (malloc gives a block this large a mapping of its own unless it has
    // freed room) are asked of the system all at once before the read fills them.
    void* memory = std::malloc(blockBytes(capacity));
    if (memory)
        askForPages(memory, blockBytes(capacity));
    return memory;
}

// `old`'s memory grown to `capacity` bytes, its bytes kept; nothing (`old` as it was) when there is no room.
void* growBytes(RowBytes::Block* old, qsizetype capacity)
{
#ifdef __linux__
    if (isMapped(capacity)) {
        if (isMapped(old->capacity))
            return remapBytes(old, mappedLength(old->capacity), mappedLength(capacity));
        void* memory = mapBytes(mappedLength(capacity));
        if (memory) {
            std::memcpy(memory, old, blockBytes(old->capacity));
            std::free(old);
        }
        return memory;
    }
#endif
    return std::realloc(old, blockBytes(capacity));
}

} // namespace rowbytes_detail

namespace {

RowBytes::Block* allocateBlock(qsizetype capacity, RowBytes::Block* old = nullptr)
{
    static_assert(sizeof(RowBytes::Block) % 16 == 0, "the bytes start aligned for vector loads");
    void* memory = old ? rowbytes_detail::growBytes(old, capacity) : rowbytes_detail::allocateBytes(capacity);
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
        rowbytes_detail::freeBlock(m_block);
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
        rowbytes_detail::freeBlock(m_block);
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

RowBlockReuse::RowBlockReuse()
{
    ++rowbytes_detail::reuse().depth;
}

RowBlockReuse::~RowBlockReuse()
{
    rowbytes_detail::Reuse& r = rowbytes_detail::reuse();
    if (--r.depth > 0)
        return;
    if (r.spare)
        rowbytes_detail::releaseMemory(std::exchange(r.spare, nullptr));
    for (RowBytes::Block*& spare : r.heapSpares)
        if (spare)
            rowbytes_detail::releaseMemory(std::exchange(spare, nullptr));
    r.heapSpareBytes.fill(0);
}

void askForPages(void* memory, std::size_t length)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr size_t kAskedBytes = size_t(1) << 20;
    if (length < kAskedBytes)
        return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + length) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(memory);
    Q_UNUSED(length);
#endif
}

} // namespace bm
