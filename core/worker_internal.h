// Internals of the background and worker threads for their tests.
#pragma once

#include <cstdint>

#include "worker.h"

WorkerCallback workercallback(int32_t slot);
