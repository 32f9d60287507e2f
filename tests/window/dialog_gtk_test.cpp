/*
 * Checks that extension_pattern turns a file extension into a glob that matches either letter
 * case. It then gives one such pattern to a real GTK file filter to see which file names the
 * filter admits. The second test fills the filter info by hand with both a full path and a display
 * name.
 */
#include "platform/window/dialog_gtk.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

namespace zt::platform::dialog {
namespace {

TEST(DialogFilters, ExtensionPatternsIgnoreLetterCase) {
    struct Case {
        const char* extension;
        const char* pattern;
    };
    // Letters become two-case brackets and digits and dots stay as they are. Glob specials inside
    // an extension are bracketed so they match literally. A lone "*" passes through unchanged.
    const Case cases[] = {
        {"csv", "*.[cC][sS][vV]"},
        {"CSV", "*.[cC][sS][vV]"},
        {"txt", "*.[tT][xX][tT]"},
        {"xlsx", "*.[xX][lL][sS][xX]"},
        {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
        {"7z", "*.7[zZ]"},
        {"*", "*"},
        {"a*b", "*.[aA][*][bB]"},
        {"[x]", "*.[[][xX][]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(extension_pattern(c.extension), c.pattern);
    }
}

// What GTK's own filter lets through for a filter of the page's "csv".
TEST(DialogFilters, GtkFilterMatchesTheExtensionInAnyCase) {
    GtkFileFilter* filter = gtk_file_filter_new();
    // gtk_file_filter_new returns a floating reference, and sinking it gives the test a reference
    // that the g_object_unref at the end releases.
    g_object_ref_sink(filter);
    gtk_file_filter_add_pattern(filter, extension_pattern("csv").c_str());
    struct Case {
        const char* name;
        bool shown;
    };
    const Case cases[] = {
        {"report.csv", true},      {"report.CSV", true}, {"Report.Csv", true},
        {"a.b.csv", true},         {".csv", true},       {"report.csvx", false},
        {"report.xcsv", false},    {"reportcsv", false}, {"report.txt", false},
        {"report.csv.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtkFileFilterInfo info{};
        info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME |
                                                        GTK_FILE_FILTER_DISPLAY_NAME);
        std::string path = std::string("/tmp/") + c.name;
        info.filename = path.c_str();
        info.display_name = c.name;
        EXPECT_EQ(gtk_file_filter_filter(filter, &info) == TRUE, c.shown);
    }
    g_object_unref(filter);
}

}  // namespace
}  // namespace zt::platform::dialog
