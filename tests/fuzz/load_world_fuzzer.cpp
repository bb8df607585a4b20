#include "load_harness.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loadSaveBytes(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
