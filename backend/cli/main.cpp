#include "app/app.hpp"
#include "app/bind_operations.hpp"
#include "bridge/dispatcher.hpp"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace kestrova;
    if (argc == 4 && std::string(argv[1]) == "call") {
        App app;
        bridge::Dispatcher dispatcher;
        bindOperations(dispatcher, app);
        app.startup(nullptr);
        const auto settlement = dispatcher.invoke(argv[2], argv[3]);
        if (settlement.resolved) {
            std::cout << settlement.payload << '\n';
            return 0;
        }
        std::cerr << settlement.payload << '\n';
        return 1;
    }
    std::cerr << "usage: kestrova-cli call <Operation> '<json array of args>'\n";
    return 2;
}
