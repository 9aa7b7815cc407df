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
