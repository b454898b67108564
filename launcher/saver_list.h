// The saver programs a desktop has: the programs of the Windows directory and of PATH whose
// module description is "SCRNSAVE :<name>", as Windows listed them by that description.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dwdesk {

struct SaverProgram {
    std::string name;  // the description after "SCRNSAVE :"
    std::string path;
};

// The name in a program file's module description, when it has one.
std::optional<std::string> SaverDescription(const std::string& path);

// The saver programs of `directories`, in that order, each path once, sorted by name within
// one directory. Files that cannot be read are passed over.
std::vector<SaverProgram> FindSavers(const std::vector<std::string>& directories);

}  // namespace dwdesk
