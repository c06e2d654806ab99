#include "core/common/file_reading.h"

#include "core/common/config_error.h"
#include "core/common/path_text.h"

#include "core/platform/files.h"

#include <new>

namespace sw {

namespace {

// Runs one step of the system's reading and reports its failure under `file`, the name the user knows.
template <class Action> auto onRead(const std::filesystem::path& file, Action action) {
    try {
        return action();
    } catch (const platform::FileFailure& failure) {
        throw ConfigError(ErrorCode::CannotReadFile, {utf8Of(file), failure.reason});
    } catch (const platform::NotRegularFile&) {
        throw ConfigError(ErrorCode::NotRegularFile, {utf8Of(file)});
    }
}

platform::FileHandle openForReading(const std::filesystem::path& file) {
    return onRead(file, [&] { return platform::openForReading(file); });
}

std::size_t readSome(const platform::FileHandle& in, const std::filesystem::path& file, char* buffer,
                     std::size_t size) {
    return onRead(file, [&] { return platform::readSome(in, buffer, size); });
}

} // namespace

std::uint64_t checkReadableFile(const std::filesystem::path& file, std::uint64_t limit) {
    const std::uint64_t size = onRead(file, [&] { return platform::regularFileSize(file); });
    if (size > limit) {
        throw ConfigError(ErrorCode::FileOverLimit,
                          {utf8Of(file), std::to_string(size), std::to_string(limit)});
    }
    return size;
}

std::size_t readFileInto(const std::filesystem::path& file, char* buffer, std::size_t size) {
    const platform::FileHandle in = openForReading(file);
    return readSome(in, file, buffer, size);
}

std::string readFileBytes(const std::filesystem::path& file, std::uint64_t limit) {
    const std::uint64_t expected = checkReadableFile(file, limit);
    const platform::FileHandle in = openForReading(file);
    std::string bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(expected));
        char buffer[1 << 16];
        for (;;) {
            const std::size_t got = readSome(in, file, buffer, sizeof buffer);
            bytes.append(buffer, got);
            // A file that grows while it is read is held to the same limit.
            if (bytes.size() > limit) {
                throw ConfigError(ErrorCode::FileGrowsOverLimit, {utf8Of(file), std::to_string(limit)});
            }
            if (got < sizeof buffer) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        throw ConfigError(ErrorCode::NoMemoryForFile, {utf8Of(file)});
    }
    return bytes;
}

} // namespace sw
