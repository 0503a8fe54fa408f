#pragma once

namespace kestrova::cli {

// kestrova-cli generate --data FILE [--instruction TEXT] [--goal TEXT]
//                       --template NAME [--photo FILE]
//                       [--provider gemini|openai] [--model NAME] [--base-url URL]
//                       [--keep-contact-local]
// Runs one generation through the App, reports each stage on standard error
// and prints the GenerateResult as JSON on standard output. The arguments are
// those after "generate". Returns 0 on success, 1 on failure, 2 for a command
// line that is not understood.
int runGenerateCommand(int argc, const char* const* argv);

} // namespace kestrova::cli
