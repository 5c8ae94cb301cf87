#include "ui/BrowserPages.h"

#include <filesystem>

namespace quiltor::ui {

std::string BrowserPages::PageFor(const std::string& source) {
    if (!folder_) {
        folder_ = std::make_unique<ThrowawayFolder>();
    }
    auto known = pages_.find(source);
    if (known == pages_.end()) {
        known = pages_.emplace(source, NewName(source)).first;
    }
    return folder_->Path() + "/" + known->second;
}

// The picture's name without its last extension; "page" where that leaves nothing to show,
// as for ".png", whose page would be hidden. A name taken by another picture gets a number.
std::string BrowserPages::NewName(const std::string& source) {
    std::string stem = std::filesystem::path(source).stem().string();
    if (stem.empty() || stem.front() == '.') {
        stem = "page";
    }
    std::string name = stem + ".html";
    for (int number = 2; names_.contains(name); ++number) {
        name = stem + "-" + std::to_string(number) + ".html";
    }
    names_.insert(name);
    return name;
}

} // namespace quiltor::ui
