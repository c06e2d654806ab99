#pragma once

#include "core/platform/files.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace sw {

// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it over the
// target, so a crash or a full disk never leaves a half-written file. A target that is a symbolic link
// has the file it points to replaced, in that file's folder; a replaced file keeps its permissions.
// Temporaries that an interrupted save of the same file left behind are removed at once; a save holds
// its own temporaries while it runs, so those of a save running elsewhere stay. Throws ConfigError
// naming the file and the system's reason.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The name pattern of the temporaries: the target's name followed by this mark and six characters.
inline constexpr std::string_view kTemporaryMark = ".sw-tmp-";

struct FileContent {
    std::filesystem::path file;
    std::string_view bytes;
};

// Replaces files that belong together as a unit: every new content is written in full to a temporary
// file beside its target and flushed before any target is replaced, and when a replacement fails the
// targets already replaced get their old content back (or go again, if they did not exist), so the
// files on disk are either all old or all new. Throws ConfigError naming the file and the system's
// reason.
void replaceFilesAtomically(std::span<const FileContent> files);

// The system's description of errno, for messages.
using platform::systemReason;

} // namespace sw
