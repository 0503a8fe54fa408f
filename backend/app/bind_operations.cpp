#include "app/bind_operations.hpp"

#include "app/app.hpp"
#include "bridge/dispatcher.hpp"

namespace kestrova {

void bindOperations(bridge::Dispatcher& dispatcher, App& app)
{
    // One line per operation that is built; the page sees exactly these names.
    (void)dispatcher;
    (void)app;
}

} // namespace kestrova
