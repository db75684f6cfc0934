// The small utilities every subsystem uses, in one include. Each family has its own header.
#pragma once

#include "image/utils_clamp.h"
#include "image/utils_cpu.h"
#include "image/utils_cursor.h"
#include "image/utils_debug.h"
#include "image/utils_keys.h"
#include "image/utils_memory.h"
#include "image/utils_random.h"
#include "image/utils_sort.h"
#include "image/utils_string.h"
