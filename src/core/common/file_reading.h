#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sw {

// Every reader of a named file gives the largest size a file of its kind may have (the limit stands
// beside that reader). The size is checked before reading, so that a link to an endless device or a
// huge file is refused with a clear message instead of exhausting memory.

// Reads a whole regular file of at most `limit` bytes. Anything else (a folder, a FIFO, a device, a
// file over the limit) is refused before reading, with a ConfigError naming the file and the reason.
std::string readFileBytes(const std::filesystem::path& file, std::uint64_t limit);

// Opens a file as readFileBytes does and reads at most `size` bytes of it into `buffer`: the count read,
// fewer only when the file ends first.
std::size_t readFileInto(const std::filesystem::path& file, char* buffer, std::size_t size);

// The same checks without reading, for readers that take the bytes themselves. Returns the size.
std::uint64_t checkReadableFile(const std::filesystem::path& file, std::uint64_t limit);

} // namespace sw
