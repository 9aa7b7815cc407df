#include <cstdio>

int main()
{
    std::puts("brindlemark-sim: not built yet");
    return 0;
}
