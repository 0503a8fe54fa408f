#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The package side of a DOCX: which part a relationship points to.
namespace kestrova::extract {

struct Relationship {
    std::string id;
    std::string type;   // the type's last path segment: "header", "footnotes"...
    std::string target; // the archive entry name the target resolves to
};

// The relationships of a part whose `.rels` file is `xml`; `partName` is the
// archive name of the part the file belongs to, against whose folder relative
// targets resolve. External targets are left out. Gives nothing when the file
// cannot be decoded.
std::optional<std::vector<Relationship>> decodeRelationships(std::string_view xml, std::string_view partName);

// The archive name of a part's relationships: "word/document.xml" has
// "word/_rels/document.xml.rels".
std::string relationshipsPartOf(std::string_view partName);

} // namespace kestrova::extract
