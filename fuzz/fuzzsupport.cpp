#include "fuzzsupport.h"

// libFuzzer calls this once before the first input of every target.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    bm::fuzz::setUp(argc, argv);
    return 0;
}
