/*
 * Builds the texts a user sees when a generation fails on a cut-off reply, a lost photo place or
 * an unreadable photo, each opening with the ❌ mark.
 */
#include "latex/generation_failures.hpp"

namespace kestrova::latex {

std::string truncatedReplyMessage(int attempts, std::string_view reason)
{
    // The attempt count and the reason are given so the user knows retrying alone may not help.
    return "❌ The AI engine's reply was incomplete after " + std::to_string(attempts) + " attempts: " + std::string(reason)
        + ".\n\nNo CV is made from a cut-off document: try again, or shorten the data or the instructions.";
}

std::string photoNotPlacedMessage(int attempts)
{
    return "❌ The photo could not be placed after " + std::to_string(attempts)
        + " attempts: the generated document lost the template's place for it.";
}

std::string unreadablePhotoMessage(std::string_view cause)
{
    return "❌ The photo cannot be read: " + std::string(cause);
}

} // namespace kestrova::latex
