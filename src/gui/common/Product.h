// Who the program is: its name, version and title, and where its web pages are.
#pragma once

#include <QString>

namespace quillane {

// "Quillane": the tray's hint, the balloon's title, messages.
QString ProductName();
// The version's four numbers.
QString VersionText();
// The product name, the version and, in a 64-bit build, " (64-bit)": the window caption's start.
QString ProgramTitle();

// The product's web pages, and the mail that recommends it.
inline constexpr const char* kHomePage = "https://www.vesmarc.com/quillane/";
inline constexpr const char* kSupportPage = "https://www.vesmarc.com/quillane/support/";
inline constexpr const char* kFaqPage = "https://www.vesmarc.com/quillane/faq/";
inline constexpr const char* kMailSubject = "Quillane - a duplicate file finder";
inline constexpr const char* kMailBody =
    "Hello,\n\nI use Quillane to find and clean up duplicate files, and I think you would like "
    "it too.\nIt is here: https://www.vesmarc.com/quillane/\n";

}  // namespace quillane
