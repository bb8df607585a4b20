#include "platform/processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

int processorsAvailable() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<unsigned long long>(process));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
