#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

// The user's input as the verification reads it.
struct VerificationInput {
    std::string userData;
    // Words of the target position and the instructions may appear in the
    // CV without being inventions.
    std::string goalJob;
    std::string instruction;
};

// Reads the text of the compiled PDF back (the import's own extraction) and
// compares it with the user's data and the template. Gives one readable
// warning per finding, empty when nothing is wrong:
//  - facts of the data missing from the PDF: the name, e-mails, phone
//    numbers, links, employers, figures;
//  - sample texts of the template still in the PDF (its sample person);
//  - figures, e-mails and links in the PDF that the data does not hold.
// Comparisons ignore case, white space, hyphenation, punctuation and Unicode
// normal forms; phone numbers are compared by their digits.
std::vector<std::string> verifyGeneratedPdf(const std::string& pdfPath, const VerificationInput& input,
    std::string_view templateText);
// The same with the user data alone.
std::vector<std::string> verifyGeneratedPdf(const std::string& pdfPath, std::string_view userData,
    std::string_view templateText);

// The comparison itself, over the PDF's text already read.
std::vector<std::string> verifyGeneratedText(std::string_view pdfText, const VerificationInput& input,
    std::string_view templateText);

// Case-folded (NFKC) letters and digits of the text, everything else dropped:
// "Kettle &\nCrane-Digital" -> "kettlecranedigital".
std::string comparisonKey(std::string_view text);

} // namespace kestrova::latex
