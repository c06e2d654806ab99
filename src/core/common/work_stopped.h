#pragma once

#include <exception>
#include <stop_token>

namespace sw {

// The one who asked for the work gave it up (Cancel, a window closing): nothing it made is kept or
// shown. Not a ConfigError, so that a reader which notes a file's failure and goes on to the next one
// lets it through instead of noting every later file as failed.
class WorkStopped : public std::exception {
public:
    const char* what() const noexcept override { return "The work was stopped."; }
};

inline void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw WorkStopped();
    }
}

} // namespace sw
