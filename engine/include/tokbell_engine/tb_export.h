/* Symbol visibility for the engine's public C API; everything else stays hidden. */
#pragma once

#define TB_EXPORT __attribute__((visibility("default")))
