/*
 * Feeds libFuzzer's bytes to replayRecordingBytes, with one static console kept for all calls.
 */
#include "journal_harness.h"

#include "virtual_console.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static VirtualConsole console;
    replayRecordingBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
