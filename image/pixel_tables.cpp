/*
 * Holds the one shared instance of the product tables, cache-line aligned.
 */
#include "image/pixel_tables.h"

alignas(64) constinit const SProductTables g_productTables = BuildProductTables();
