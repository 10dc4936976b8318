#pragma once
// The demo city of Granitsk, as sample makes it: count records from one seeded generator, the same
// bytes for the same count and seed on every machine.

#include "format/directory_image.h"

#include <cstdint>

TDirectoryImage MakeDemoCity(std::int64_t count, std::uint64_t seed);
