#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace bm {

// A sequence addressed by position and kept in chunks of about kChunk elements, for a grid's rows:
// removing or inserting a few elements moves only the elements of the chunks they fall in, never
// every element after them, so three rows leaving a folder of a million cost three chunks and a
// renumbering of the chunks' first positions. A lookup finds its chunk by those first positions,
// trying the chunk it found last (and the next one) first, so a walk row by row makes no search.
// Chunks are never empty; neighbours that fit into one chunk together are merged after a removal.
template <class T>
class RowChunks
{
public:
    static constexpr std::size_t kChunk = 1024;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T& operator[](std::size_t i)
    {
        const auto [c, o] = locate(i);
        return m_chunks[c][o];
    }
    const T& operator[](std::size_t i) const
    {
        const auto [c, o] = locate(i);
        return m_chunks[c][o];
    }

    // Appends, amortised constant time.
    void pushBack(T&& value)
    {
        if (m_chunks.empty() || m_chunks.back().size() >= kChunk) {
            m_chunks.emplace_back().reserve(kChunk);
            m_starts.push_back(m_size);
        }
        m_chunks.back().push_back(std::move(value));
        ++m_size;
    }

    // Growing appends default elements; shrinking drops them from the end.
    void resize(std::size_t n)
    {
        while (m_size < n)
            pushBack(T());
        while (m_size > n) {
            std::vector<T>& last = m_chunks.back();
            const std::size_t drop = std::min(last.size(), m_size - n);
            last.resize(last.size() - drop);
            m_size -= drop;
            if (last.empty()) {
                m_chunks.pop_back();
                m_starts.pop_back();
            }
        }
        m_hint = 0;
    }

    void assign(std::vector<T>&& all)
    {
        clear();
        for (T& value : all)
            pushBack(std::move(value));
    }

    // Every element moved out, in order; the sequence is left empty.
    std::vector<T> takeAll()
    {
        std::vector<T> all;
        all.reserve(m_size);
        for (std::vector<T>& chunk : m_chunks)
            std::move(chunk.begin(), chunk.end(), std::back_inserter(all));
        clear();
        return all;
    }

    void clear()
    {
        m_chunks.clear();
        m_starts.clear();
        m_size = 0;
        m_hint = 0;
    }

    // `made` goes in before position `at` (at the end when `at` is size()). Only the chunk it falls
    // in moves; a chunk grown past twice kChunk is cut into chunks of kChunk.
    void insert(std::size_t at, std::vector<T>&& made)
    {
        if (made.empty())
            return;
        if (m_chunks.empty()) {
            assign(std::move(made));
            return;
        }
        std::size_t c = m_chunks.size() - 1;
        std::size_t o = m_chunks[c].size();
        if (at < m_size)
            std::tie(c, o) = chunkOf(at);
        std::vector<T>& chunk = m_chunks[c];
        chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(o), std::make_move_iterator(made.begin()),
                     std::make_move_iterator(made.end()));
        m_size += made.size();
        if (chunk.size() > 2 * kChunk) {
            std::vector<std::vector<T>> pieces;
            for (std::size_t from = 0; from < chunk.size(); from += kChunk) {
                const std::size_t to = std::min(from + kChunk, chunk.size());
                pieces.emplace_back(std::make_move_iterator(chunk.begin() + static_cast<std::ptrdiff_t>(from)),
                                    std::make_move_iterator(chunk.begin() + static_cast<std::ptrdiff_t>(to)));
            }
            m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(c));
            m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(c), std::make_move_iterator(pieces.begin()),
                            std::make_move_iterator(pieces.end()));
        }
        renumber(c);
    }

    // Removes the elements at `going` (positions, ascending, each once, all inside); each is handed
    // to `removed(position, T&&)` before it goes, with its position before the removal.
    template <class Removed>
    void eraseSorted(const std::vector<int>& going, Removed&& removed)
    {
        std::vector<std::size_t> touched;
        std::size_t g = 0;
        while (g < going.size()) {
            const auto [c, first] = chunkOf(static_cast<std::size_t>(going[g]));
            std::vector<T>& chunk = m_chunks[c];
            const std::size_t start = m_starts[c];
            std::size_t write = first;
            for (std::size_t r = first; r < chunk.size(); ++r) {
                if (g < going.size() && static_cast<std::size_t>(going[g]) == start + r) {
                    removed(going[g], std::move(chunk[r]));
                    ++g;
                    continue;
                }
                if (write != r)
                    chunk[write] = std::move(chunk[r]);
                ++write;
            }
            m_size -= chunk.size() - write;
            chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(write), chunk.end());
            touched.push_back(c);
        }
        // Last first, so that the chunks still to be looked at keep their numbers.
        for (auto it = touched.rbegin(); it != touched.rend(); ++it)
            mergeAround(*it);
        if (!touched.empty())
            renumber(touched.front() > 0 ? touched.front() - 1 : 0);
    }

    // Elements first .. first + order.size() - 1 take, in place i, the element that stood at
    // first + order[i]: reads in the new order through a list of where each element is (no lookup
    // per element), writes one after the other. `at` and `moved` are the caller's, kept between
    // calls so that their memory is taken (and faulted in) once; `moved` is left holding only
    // moved-from elements.
    void permute(std::size_t first, const std::vector<std::uint32_t>& order, std::vector<T*>& at,
                 std::vector<T>& moved)
    {
        pointersTo(first, order.size(), at);
        moved.clear();
        moved.reserve(order.size());
        // The rows read are far apart: each is fetched a few rows ahead.
        constexpr std::size_t kAhead = 32;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i + kAhead < order.size())
                __builtin_prefetch(at[order[i + kAhead]]);
            moved.push_back(std::move(*at[order[i]]));
        }
        for (std::size_t i = 0; i < order.size(); ++i)
            *at[i] = std::move(moved[i]);
    }

    // Where elements first .. first + count - 1 are, in order, into `at` (the caller's list, kept
    // between calls): a pass that reads something far from each element (a row's line) can look a
    // few elements ahead without a lookup each.
    void pointersTo(std::size_t first, std::size_t count, std::vector<T*>& at)
    {
        at.clear();
        at.reserve(count);
        forRange(first, count, [&](T& value) { at.push_back(&value); });
    }

    // Walks every element in order (range for).
    class iterator
    {
    public:
        T& operator*() const { return (*m_chunks)[m_c][m_o]; }
        iterator& operator++()
        {
            if (++m_o == (*m_chunks)[m_c].size()) {
                ++m_c;
                m_o = 0;
            }
            return *this;
        }
        bool operator==(const iterator& other) const { return m_c == other.m_c && m_o == other.m_o; }

    private:
        friend class RowChunks;
        iterator(std::vector<std::vector<T>>* chunks, std::size_t c)
            : m_chunks(chunks)
            , m_c(c)
        {
        }
        std::vector<std::vector<T>>* m_chunks;
        std::size_t m_c;
        std::size_t m_o = 0;
    };
    iterator begin() { return iterator(&m_chunks, 0); }
    iterator end() { return iterator(&m_chunks, m_chunks.size()); }

private:
    // The chunk holding position i (inside the sequence), and i's place in it.
    std::pair<std::size_t, std::size_t> chunkOf(std::size_t i) const
    {
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), i);
        const auto c = static_cast<std::size_t>(next - m_starts.begin()) - 1;
        return {c, i - m_starts[c]};
    }

    bool holds(std::size_t c, std::size_t i) const
    {
        return c < m_chunks.size() && i >= m_starts[c] && i - m_starts[c] < m_chunks[c].size();
    }

    std::pair<std::size_t, std::size_t> locate(std::size_t i) const
    {
        if (!holds(m_hint, i)) {
            if (holds(m_hint + 1, i))
                ++m_hint;
            else
                m_hint = chunkOf(i).first;
        }
        return {m_hint, i - m_starts[m_hint]};
    }

    template <class F>
    void forRange(std::size_t first, std::size_t count, F&& f)
    {
        if (count == 0)
            return;
        auto [c, o] = chunkOf(first);
        for (; count > 0; ++c, o = 0) {
            std::vector<T>& chunk = m_chunks[c];
            for (; o < chunk.size() && count > 0; ++o, --count)
                f(chunk[o]);
        }
    }

    // Chunk c after a removal: gone when empty, else joined with a neighbour it fits in with.
    void mergeAround(std::size_t c)
    {
        const auto at = [this](std::size_t i) { return m_chunks.begin() + static_cast<std::ptrdiff_t>(i); };
        if (m_chunks[c].empty()) {
            m_chunks.erase(at(c));
            return;
        }
        if (c + 1 < m_chunks.size() && m_chunks[c].size() + m_chunks[c + 1].size() <= kChunk) {
            std::move(m_chunks[c + 1].begin(), m_chunks[c + 1].end(), std::back_inserter(m_chunks[c]));
            m_chunks.erase(at(c + 1));
        }
        if (c > 0 && m_chunks[c - 1].size() + m_chunks[c].size() <= kChunk) {
            std::move(m_chunks[c].begin(), m_chunks[c].end(), std::back_inserter(m_chunks[c - 1]));
            m_chunks.erase(at(c));
        }
    }

    // The first positions from chunk `from` on (the chunks before it are as they were): an append
    // renumbers one chunk.
    void renumber(std::size_t from)
    {
        m_starts.resize(m_chunks.size());
        from = std::min(from, m_chunks.size());
        std::size_t start = from == 0 ? 0 : m_starts[from - 1] + m_chunks[from - 1].size();
        for (std::size_t c = from; c < m_chunks.size(); ++c) {
            m_starts[c] = start;
            start += m_chunks[c].size();
        }
        m_hint = 0;
    }

    std::vector<std::vector<T>> m_chunks;
    std::vector<std::size_t> m_starts;    // the position of each chunk's first element
    std::size_t m_size = 0;
    mutable std::size_t m_hint = 0;       // the chunk found last (the grid lives on one thread)
};

} // namespace bm
