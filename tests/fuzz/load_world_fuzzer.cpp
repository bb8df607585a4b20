#include "load_harness.h"

#include "virtual_console.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One console for the whole run: starting one costs more than most loads.
    static VirtualConsole console;
    loadSaveBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
