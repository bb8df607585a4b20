#include "platform/processors.h"

// The page's game runs on the browser's one thread: it has no others.
int processorsAvailable() {
    return 1;
}
