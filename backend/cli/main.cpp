// kestrova-cli: the same backend as the window, without a window.
//
//   kestrova-cli call <Operation> '<json array of args>'
//   kestrova-cli list
//   kestrova-cli --help | --version
//
// Exit codes: 0 success, 1 the operation failed (its text on standard error),
// 2 the command line was not understood.

#include "app/app.hpp"
#include "app/bind_operations.hpp"
#include "bridge/dispatcher.hpp"
#include "cli/generate_command.hpp"
#include "platform/process_hardening.hpp"

#include <iostream>
#include <string>
#include <string_view>

namespace {

// Printed to standard output for --help, and to standard error after an unparsed command line.
constexpr std::string_view kUsage = R"(Usage:
  kestrova-cli call <Operation> '<json array of arguments>'
      Runs one operation of the backend and prints its result as JSON.
      Example: kestrova-cli call GetStatus '[]'
  kestrova-cli list
      Lists the operations that can be called.
  kestrova-cli generate --data FILE [--instruction TEXT] [--goal TEXT] --template NAME [--photo FILE]
                       [--provider gemini|openai] [--model NAME] [--base-url URL] [--keep-contact-local]
      Generates one CV and prints the result as JSON. The provider options
      win over the saved settings for this run; --keep-contact-local sends
      placeholders instead of the name, e-mail, phone, address and links.
  kestrova-cli --help | --version

Exit status: 0 on success, 1 when the operation failed (its message is on
standard error), 2 when the command line was not understood.
)";

// Operations are bound before startup, and invoke runs on this thread, so the process waits for
// the result. A resolved JSON payload goes to standard output and a rejection text to standard
// error.
int callOperation(const std::string& operation, const std::string& arguments)
{
    kestrova::App app;
    kestrova::bridge::Dispatcher dispatcher;
    kestrova::bindOperations(dispatcher, app);
    app.startup(nullptr);
    const auto settlement = dispatcher.invoke(operation, arguments);
    (settlement.resolved ? std::cout : std::cerr) << settlement.payload << '\n';
    return settlement.resolved ? 0 : 1;
}

// Listing needs only the registrations, so the App is never started; the names come out sorted.
int listOperations()
{
    kestrova::App app;
    kestrova::bridge::Dispatcher dispatcher;
    kestrova::bindOperations(dispatcher, app);
    for (const auto& name : dispatcher.operationNames())
        std::cout << name << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    kestrova::platform::protectProcessMemory();
    // With no command at all, the empty string matches no branch and the usage is printed with
    // status 2.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        // KESTROVA_VERSION is pasted as a string literal, so it must be defined as one at build
        // time.
        std::cout << "kestrova-cli " KESTROVA_VERSION "\n";
        return 0;
    }
    // call needs exactly an operation name and an argument text, so "call GetStatus" without "[]"
    // falls through to the usage.
    if (command == "call" && argc == 4)
        return callOperation(argv[2], argv[3]);
    // generate gets only the arguments after its own name, whatever their count.
    if (command == "generate")
        return kestrova::cli::runGenerateCommand(argc - 2, argv + 2);
    if (command == "list" && argc == 2)
        return listOperations();
    std::cerr << kUsage;
    return 2;
}
