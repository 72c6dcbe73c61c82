#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/core/AppPackage.h"
#include "host/modules/Directories.h"

namespace host {

// Disk folders and the app's compiled-module folders, listed alike: a folder under a catalog's mount root lists
// the catalog's modules and folders there beside what lies on disk.
class DesktopDirectories : public Directories {
public:
    DesktopDirectories(Journal& journal, std::shared_ptr<const AppPackage> app)
        : Directories(journal), app_(std::move(app)) {}

private:
    std::vector<std::string> doListDirectories(const std::string& dir) override { return app_->listDirectories(dir); }
    std::vector<std::string> doListFiles(const std::string& dir, const std::string& extension) override {
        return app_->listFiles(dir, extension);
    }

    std::shared_ptr<const AppPackage> app_;
};

}  // namespace host
