#pragma once

#include <string>
#include <string_view>

// std::expected where the standard library has it. clang 14 (used only for the
// fuzz targets) cannot compile libstdc++'s <expected>; there a small
// replacement with the same interface stands in.
#if defined(__clang__) && __clang_major__ < 16
#include "core/expected_fallback.hpp"
#else
#include <expected>
namespace kestrova {
template<typename T, typename E>
using Expected = std::expected<T, E>;
template<typename E>
using Unexpected = std::unexpected<E>;
}
#endif

namespace kestrova {

// One human-readable text. A cause is appended after ": ", so the whole chain
// reads as one sentence ("failed to read DOCX file: No such file or directory").
struct [[nodiscard]] Error {
    std::string text;

    static Error wrap(std::string_view words, const Error& cause)
    {
        return Error { std::string(words) + ": " + cause.text };
    }
};

template<typename T>
using Result = Expected<T, Error>;

// An operation that gives nothing but may fail.
using Status = Expected<void, Error>;

inline Unexpected<Error> fail(std::string text)
{
    return Unexpected<Error>(Error { std::move(text) });
}

inline Unexpected<Error> fail(Error error)
{
    return Unexpected<Error>(std::move(error));
}

} // namespace kestrova
