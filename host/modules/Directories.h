#pragma once

#include <string>
#include <vector>

#include "host/HostModule.h"

namespace host {

// The platform's directory listing. Names come sorted, each once; a directory that cannot be read lists nothing.
class Directories : public HostModule {
public:
    static constexpr std::string_view kName = "Directories";
    explicit Directories(Journal& journal) : HostModule(kName, journal) {}
    // The names of the directories directly inside `dir`.
    std::vector<std::string> listDirectories(const std::string& dir) {
        return journalled("listDirectories", &Directories::doListDirectories, dir);
    }
    // The names of the files with the extension (".lua" or "lua") directly inside `dir`.
    std::vector<std::string> listFiles(const std::string& dir, const std::string& extension) {
        return journalled("listFiles", &Directories::doListFiles, dir, extension);
    }

protected:
    virtual std::vector<std::string> doListDirectories(const std::string& dir) = 0;
    virtual std::vector<std::string> doListFiles(const std::string& dir, const std::string& extension) = 0;
};

}  // namespace host
