// The catalogue of scripts and the reader of list files that fills it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/name.h"

namespace catalogue {

// Key -> the first Name offered with that key. Keys compare byte for byte.
using Catalogue = std::unordered_map<std::string, Name>;

// The lines of a list file's content: each ends at LF, CR LF, a lone CR or the byte FF; bytes after the
// last line end form one more line.
std::vector<std::string_view> splitListLines(std::string_view content);

// Reads root's list file (joinPath(root, listName)) and, depth first, the lists of the directories it
// names, inserting a Name for every listed script whose key is not yet catalogued. Writes the warnings
// for a missing list (standard output), a list already being read (standard output) and a missing
// listed path (standard error). Raises the failures of the file operations and of Name.
void collectScripts(std::string_view root, std::string_view listName, Catalogue& catalogue);

}  // namespace catalogue
