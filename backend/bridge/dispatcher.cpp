#include "bridge/dispatcher.hpp"

#include "core/text.hpp"

#include <exception>
#include <thread>

namespace kestrova::bridge {

namespace {

Settlement reject(std::string_view text)
{
    return { false, toValidUtf8(text) };
}

} // namespace

void Dispatcher::add(std::string name, std::size_t arity, Handler handler)
{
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
        const Json arguments = Json::parse(argumentsJson.begin(), argumentsJson.end());
        if (!arguments.is_array())
            return reject(std::string(name) + ": arguments must be a JSON array");
        if (arguments.size() != entry.arity) {
            return reject(std::string(name) + ": expected " + std::to_string(entry.arity) + " argument(s), got "
                + std::to_string(arguments.size()));
        }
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
    std::thread([this, name = std::move(name), argumentsJson = std::move(argumentsJson), settle = std::move(settle)] {
        settle(invoke(name, argumentsJson));
    }).detach();
}

} // namespace kestrova::bridge
