#pragma once

namespace kestrova {
class App;
namespace bridge {
class Dispatcher;
}

// Registers every bound operation of the App under its name.
void bindOperations(bridge::Dispatcher& dispatcher, App& app);

} // namespace kestrova
