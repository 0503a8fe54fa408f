/*
 * Gives a replacement for std::expected and std::unexpected with the subset of their interface the
 * code base calls. Unexpected wraps an error so that an Expected can be built from it. Expected
 * keeps either a value or an error in one std::variant, with index 0 for the value and index 1 for
 * the error, and its accessors pick the alternative by index. The void specialisation keeps a
 * failure flag next to an error that is default-constructed while the flag is clear.
 */
#pragma once

// A small stand-in for std::expected, for compilers whose standard library
// headers they cannot compile (clang 14 with libstdc++ 12, used only for the
// fuzz targets). It offers the part of std::expected's interface that the
// code base uses; include "core/error.hpp" rather than this file.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestrova {

template<typename E>
class Unexpected {
public:
    // Builds the wrapped error from anything E can be built from, such as a std::string for an
    // Error.
    template<typename G = E>
        requires std::is_constructible_v<E, G&&>
    constexpr explicit Unexpected(G&& error)
        : m_error(std::forward<G>(error))
    {
    }

    constexpr const E& error() const& noexcept { return m_error; }
    constexpr E& error() & noexcept { return m_error; }
    constexpr E&& error() && noexcept { return std::move(m_error); }

private:
    E m_error;
};

// Lets `Unexpected(error)` deduce E from its argument.
template<typename E>
Unexpected(E) -> Unexpected<E>;

// Default construction, a value or an Unexpected sets the state; nothing here reassigns it.
template<typename T, typename E>
class Expected {
public:
    using value_type = T;
    using error_type = E;

    constexpr Expected()
        requires std::is_default_constructible_v<T>
        : m_state(std::in_place_index<0>)
    {
    }

    // The constraints keep this template from taking over copy and move of Expected itself. It is
    // explicit only when U does not convert to T implicitly, as with std::expected.
    template<typename U = T>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Expected>
                    && !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t>
                    && std::is_constructible_v<T, U &&>)
    constexpr explicit(!std::is_convertible_v<U&&, T>) Expected(U&& value)
        : m_state(std::in_place_index<0>, std::forward<U>(value))
    {
    }

    // Copies the error out of an Unexpected<G> whose error type can build E.
    template<typename G>
        requires std::is_constructible_v<E, const G&>
    constexpr Expected(const Unexpected<G>& unexpected)
        : m_state(std::in_place_index<1>, unexpected.error())
    {
    }

    template<typename G>
        requires std::is_constructible_v<E, G&&>
    constexpr Expected(Unexpected<G>&& unexpected)
        : m_state(std::in_place_index<1>, std::move(unexpected).error())
    {
    }

    constexpr bool has_value() const noexcept { return m_state.index() == 0; }
    constexpr explicit operator bool() const noexcept { return has_value(); }

    // Without NDEBUG the assert stops the program; with it, std::get throws
    // std::bad_variant_access when an error is held.
    constexpr T& value() &
    {
        assert(has_value());
        return std::get<0>(m_state);
    }
    constexpr const T& value() const&
    {
        assert(has_value());
        return std::get<0>(m_state);
    }
    constexpr T&& value() &&
    {
        assert(has_value());
        return std::get<0>(std::move(m_state));
    }

    constexpr T& operator*() & { return value(); }
    constexpr const T& operator*() const& { return value(); }
    constexpr T&& operator*() && { return std::move(*this).value(); }
    constexpr T* operator->() { return &value(); }
    constexpr const T* operator->() const { return &value(); }

    // Nothing is asserted here; on an Expected that holds a value, std::get throws
    // std::bad_variant_access.
    constexpr E& error() & { return std::get<1>(m_state); }
    constexpr const E& error() const& { return std::get<1>(m_state); }
    constexpr E&& error() && { return std::get<1>(std::move(m_state)); }

    // Copies the value when there is one; otherwise converts the fallback to T.
    template<typename U>
    constexpr T value_or(U&& fallback) const&
    {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }
    template<typename U>
    constexpr T value_or(U&& fallback) &&
    {
        return has_value() ? std::move(*this).value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    // Picking alternatives by index keeps the two cases distinct even when T and E are the same
    // type.
    std::variant<T, E> m_state;
};

// An operation that gives nothing but may fail.
template<typename E>
class Expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    // A default-built Status is a success, which is what `return {};` yields.
    constexpr Expected() noexcept = default;

    template<typename G>
        requires std::is_constructible_v<E, const G&>
    constexpr Expected(const Unexpected<G>& unexpected)
        : m_failed(true)
        , m_error(unexpected.error())
    {
    }

    template<typename G>
        requires std::is_constructible_v<E, G&&>
    constexpr Expected(Unexpected<G>&& unexpected)
        : m_failed(true)
        , m_error(std::move(unexpected).error())
    {
    }

    constexpr bool has_value() const noexcept { return !m_failed; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr void value() const { assert(has_value()); }
    // Does nothing: there is no value to give.
    constexpr void operator*() const noexcept { }

    constexpr E& error() & { return m_error; }
    constexpr const E& error() const& { return m_error; }
    constexpr E&& error() && { return std::move(m_error); }

private:
    bool m_failed = false;
    // Default-constructed while no failure is held, so E must be default-constructible.
    E m_error {};
};

} // namespace kestrova
