#pragma once

#include "platform/ThrowawayFolder.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace quiltor::ui {

// The files Show in Browser hands the browser: one for each source picture, named after it, in
// a throwaway folder made at the first. Pictures of one name in different folders, or whose
// names differ only past a dot, keep pages of their own.
class BrowserPages {
public:
    // The file for the page of source (empty: a pane with no picture behind it).
    std::string PageFor(const std::string& source);

private:
    std::string NewName(const std::string& source);

    std::unique_ptr<ThrowawayFolder> folder_;
    std::map<std::string, std::string> pages_; // source picture -> file name in the folder
    std::set<std::string> names_;
};

} // namespace quiltor::ui
