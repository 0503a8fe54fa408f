#include "app/app.hpp"

namespace kestrova {

// Loads the saved key at start-up and builds the client from it.
void App::activateStartupKey()
{
}

} // namespace kestrova
