#pragma once

#include <cstddef>
#include <vector>

namespace bm {

// Asks the system at once for the pages of `length` bytes from `memory` that the first writes into
// them would otherwise fault in one by one (each fault costs the system an entry and the return, and
// on a virtual machine the host its own): one call for a region of a megabyte or more, a smaller one
// left to its faults. Pages the process has already, and their bytes, stay as they are. Only advice:
// where the system has no such call or no room, the writes fault them in as before.
void askForPages(void* memory, std::size_t length);

// askForPages, and then each page read once, which leaves the bytes as they are: for a region
// that is about to be filled at a moment someone waits for (a window's paint buffer, before its
// first paint), made ready beforehand. On a virtual machine whose host maps a page into the
// process only at its first use from the process, that use costs several times the page's
// allocation, and the pages the system hands over at once are still used for the first time
// by the fill.
void readyPages(const void* memory, std::size_t length);

// Room for `count` elements in `values`, the pages of the room it did not have asked for at once
// (a sort's lists of a million rows, filled right after).
template <typename T>
void reserveWithPages(std::vector<T>& values, std::size_t count)
{
    if (values.capacity() >= count)
        return;
    values.reserve(count);
    askForPages(values.data() + values.size(), (values.capacity() - values.size()) * sizeof(T));
}

} // namespace bm
