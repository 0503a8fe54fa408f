/*
 * Implements the dispatcher's registry, its synchronous invoke and its asynchronous dispatch.
 * Entries live in an ordered map with a transparent comparator, so string_view names are looked up
 * without building a string, and operationNames comes out sorted. invoke turns every failure into
 * a rejection text; dispatch only wraps invoke in a task.
 */
#include "bridge/dispatcher.hpp"

#include "core/text.hpp"

#include <exception>
#include <memory>
#include <thread>

namespace kestrova::bridge {

namespace {

Settlement reject(std::string_view text)
{
    // Rejection texts can contain the caller's operation name or exception messages, so they are
    // forced to valid UTF-8.
    return { false, toValidUtf8(text) };
}

} // namespace

void Dispatcher::add(std::string name, std::size_t arity, Handler handler)
{
    // Adding a name that is already registered replaces its entry.
    m_entries.insert_or_assign(std::move(name), Entry { arity, std::move(handler) });
}

bool Dispatcher::has(std::string_view name) const
{
    return m_entries.find(name) != m_entries.end();
}

std::vector<std::string> Dispatcher::operationNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_entries)
        names.push_back(name);
    return names;
}

Settlement Dispatcher::invoke(std::string_view name, std::string_view argumentsJson) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return reject("unknown operation '" + std::string(name) + "'");
    const Entry& entry = it->second;

    try {
        // The arguments are parsed before the arity check. For example, "[1,2]" sent to a
        // one-argument operation rejects with "expected 1 argument(s), got 2".
        const Json arguments = Json::parse(argumentsJson.begin(), argumentsJson.end());
        if (!arguments.is_array())
            return reject(std::string(name) + ": arguments must be a JSON array");
        if (arguments.size() != entry.arity) {
            return reject(std::string(name) + ": expected " + std::to_string(entry.arity) + " argument(s), got "
                + std::to_string(arguments.size()));
        }
        // The inner try reports decoding failures, meaning std::invalid_argument from
        // decodeArgument and JSON exceptions from from_json or at, as "cannot decode arguments".
        // An invalid_argument thrown by the operation itself gets the same text.
        auto result = [&]() -> Result<Json> {
            try {
                return entry.handler(arguments);
            } catch (const std::invalid_argument& error) {
                return fail(std::string("cannot decode arguments: ") + error.what());
            } catch (const Json::exception& error) {
                return fail(std::string("cannot decode arguments: ") + error.what());
            }
        }();
        if (!result)
            return reject(result.error().text);
        // The result is dumped as JSON text; a Status handler resolves with "null".
        return { true, dumpJson(*result) };
    } catch (const Json::parse_error& error) {
        return reject(std::string(name) + ": arguments are not valid JSON: " + error.what());
    } catch (const std::exception& error) {
        return reject(std::string(name) + " failed: " + error.what());
    } catch (...) {
        return reject(std::string(name) + " failed with an unknown fault");
    }
}

void Dispatcher::dispatch(std::string name, std::string argumentsJson, std::function<void(Settlement)> settle) const
{
    // Shared so that the call can still be settled when starting its task fails
    // after the task took its copy.
    auto sharedSettle = std::make_shared<std::function<void(Settlement)>>(std::move(settle));
    // The name and arguments are copied into the task because the caller's strings may be gone by
    // the time it runs. The task also captures this, so the dispatcher must outlive every task.
    auto task = [this, name, argumentsJson = std::move(argumentsJson), sharedSettle] {
        (*sharedSettle)(invoke(name, argumentsJson));
    };
    try {
        // With no task starter set, each call gets its own detached thread.
        if (m_startTask)
            m_startTask(std::move(task));
        else
            std::thread(std::move(task)).detach();
    } catch (const std::exception& error) {
        (*sharedSettle)(reject(name + ": cannot start the operation: " + error.what()));
    }
}

} // namespace kestrova::bridge
