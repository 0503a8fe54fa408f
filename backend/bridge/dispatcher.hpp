#pragma once

#include "bridge/event_channel.hpp"
#include "core/error.hpp"
#include "core/records.hpp"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrova::bridge {

// How one call ends: resolved with a JSON text, or rejected with a plain text.
// Both texts are valid UTF-8.
struct Settlement {
    bool resolved = false;
    std::string payload;
};

// A registry of named operations, independent of any transport. Every call
// settles exactly once: unknown names, wrong argument counts, undecodable
// arguments and exceptions inside an operation all reject with a text.
class Dispatcher {
public:
    // A handler receives the argument array, already checked for its length.
    using Handler = std::function<Result<Json>(const Json& arguments)>;

    void add(std::string name, std::size_t arity, Handler handler);

    // Registers a callable whose parameters are decoded from the JSON arguments
    // (std::string from a JSON string, a record from a JSON object) and whose
    // return value decides the answer: Result<T> rejects on error, Status
    // resolves with null, any other T always resolves.
    template<typename Fn>
    void bind(std::string name, Fn fn);

    bool has(std::string_view name) const;
    std::vector<std::string> operationNames() const;

    // Runs the call on the calling thread. Never throws.
    Settlement invoke(std::string_view name, std::string_view argumentsJson) const;

    // Runs the call on a task of its own and hands the outcome to `settle` on
    // that task. Calls overlap and settle in the order they finish.
    // When no task can be started (the system is out of threads), the call is
    // rejected with a text on the calling thread instead.
    void dispatch(std::string name, std::string argumentsJson, std::function<void(Settlement)> settle) const;

    // Starts a task; throws std::system_error when it cannot. The default runs
    // each task on a detached thread; tests swap in one that fails.
    using TaskStarter = std::function<void(std::function<void()> task)>;
    void setTaskStarter(TaskStarter starter) { m_startTask = std::move(starter); }

    // The backend-to-page events that travel beside the calls. Thread-safe,
    // so reachable through a const dispatcher.
    EventChannel& events() const { return *m_events; }

private:
    std::shared_ptr<EventChannel> m_events = std::make_shared<EventChannel>();
    struct Entry {
        std::size_t arity = 0;
        Handler handler;
    };
    std::map<std::string, Entry, std::less<>> m_entries;
    TaskStarter m_startTask;
};

namespace detail {

template<typename T>
T decodeArgument(const Json& value, std::size_t index)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            throw std::invalid_argument("argument " + std::to_string(index + 1) + " must be a string");
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (!value.is_number_integer())
            throw std::invalid_argument("argument " + std::to_string(index + 1) + " must be a whole number");
        const auto number = value.get<long long>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            throw std::invalid_argument("argument " + std::to_string(index + 1) + " is out of range");
        return static_cast<int>(number);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            throw std::invalid_argument("argument " + std::to_string(index + 1) + " must be a boolean");
        return value.get<bool>();
    } else {
        T decoded {};
        from_json(value, decoded);
        return decoded;
    }
}

template<typename T>
struct IsExpected : std::false_type { };
template<typename T>
struct IsExpected<Expected<T, Error>> : std::true_type { };

template<typename R>
Result<Json> encodeReturn(R&& value)
{
    using Plain = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<Plain, Status>) {
        if (!value)
            return fail(value.error());
        return Json(nullptr);
    } else if constexpr (IsExpected<Plain>::value) {
        if (!value)
            return fail(value.error());
        return Json(*value);
    } else {
        return Json(std::forward<R>(value));
    }
}

template<typename T>
struct CallableTraits : CallableTraits<decltype(&T::operator())> { };
template<typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const> {
    using Return = R;
    using Arguments = std::tuple<std::remove_cvref_t<A>...>;
};
template<typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...)> : CallableTraits<R (C::*)(A...) const> { };
template<typename R, typename... A>
struct CallableTraits<R (*)(A...)> {
    using Return = R;
    using Arguments = std::tuple<std::remove_cvref_t<A>...>;
};

} // namespace detail

template<typename Fn>
void Dispatcher::bind(std::string name, Fn fn)
{
    using Arguments = typename detail::CallableTraits<Fn>::Arguments;
    constexpr std::size_t arity = std::tuple_size_v<Arguments>;
    add(std::move(name), arity, [fn = std::move(fn)](const Json& arguments) -> Result<Json> {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::tuple<std::tuple_element_t<I, Arguments>...> decoded {
                detail::decodeArgument<std::tuple_element_t<I, Arguments>>(arguments.at(I), I)...
            };
            return detail::encodeReturn(std::apply(fn, std::move(decoded)));
        }(std::make_index_sequence<arity> {});
    });
}

} // namespace kestrova::bridge
