#pragma once

// The window's page around its rows, as the tests expect it line by line: the head with the
// picture's name and width, and the tail with the creator's line.
#include "conversion/Site.h"

#include <string>
#include <vector>

namespace quiltor::test {

inline std::vector<std::string> WindowPageHead(const std::string& name, const std::string& width) {
    return {"<HTML>",
            "",
            "<HEAD>",
            "  <TITLE> Conversion of " + name + " to HTML table</TITLE>",
            "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">",
            "  <META NAME=\"Generator\" CONTENT=\"Norvane Quiltor Converter\">",
            "</HEAD>",
            "",
            "<BODY>",
            "<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0 WIDTH=" + width + ">"};
}

inline std::vector<std::string> WindowPageTail() {
    return {"</TABLE>",
            "<FONT FACE=\"Arial\" SIZE=\"1\">This table is created by Quiltor <A HREF=\"" +
                std::string(conversion::kSiteUrl) + "\">go to the creaters site.</a></FONT>",
            "</BODY>", "</HTML>"};
}

// The whole page as saved: its head, the rows given and its tail, each line ended by CR LF.
inline std::string WindowPageText(const std::string& name, const std::vector<std::string>& rows,
                                  const std::string& width) {
    std::string text;
    for (const auto& line : WindowPageHead(name, width)) {
        text += line + "\r\n";
    }
    for (const auto& line : rows) {
        text += line + "\r\n";
    }
    for (const auto& line : WindowPageTail()) {
        text += line + "\r\n";
    }
    return text;
}

} // namespace quiltor::test
