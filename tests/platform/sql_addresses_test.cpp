// Database addresses: a sqlite: URL names a file inside the data folder, and an address that
// would reach outside it is refused before anything is opened or created.

#include <unistd.h>

#include <string>
#include <vector>

#include "sql_support.hpp"

namespace zt::platform::sql::testing {
namespace {

class SqlAddresses : public ScratchData {};

TEST_F(SqlAddresses, AddressesOutsideTheDataFolderAreRefusedAndNothingIsCreated) {
    const std::string escape = "zt-sql-escape-" + std::to_string(::getpid()) + ".db";
    const std::string absolute = (root / escape).string();
    const std::string prefix = ": the database must be a file in the data folder; ";
    const std::string no_absolute = prefix + "an absolute path is not allowed";
    const std::string no_parent = prefix + "\"..\" is not allowed";
    struct Case {
        std::string url;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"sqlite:/etc/passwd", no_absolute},
        {"sqlite:" + absolute, no_absolute},
        {"sqlite://" + escape, no_absolute},
        {"sqlite:../" + escape, no_parent},
        {"sqlite:../../" + escape, no_parent},
        {"sqlite:sub/../../" + escape, no_parent},
        {"sqlite:./../" + escape, no_parent},
        {"sqlite:sub/../" + escape, no_parent},
        {"sqlite:..", no_parent},
        {"sqlite:sub/..", no_parent},
        {"sqlite:../", no_parent},
        {std::string("sqlite:") + escape + std::string(1, '\0') + "x",
         prefix + "the name holds a NUL character"},
    };
    SqlStore store(options(program_migrations()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Answer loaded = store.load(c.url);
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.text, "unsupported database URL " + c.url + c.reason);
        // Never loaded, so no statement reaches it either.
        Answer selected = store.select(c.url, "SELECT 1", Json::array());
        EXPECT_FALSE(selected.ok);
        EXPECT_EQ(selected.text, "database " + c.url + " not loaded");
    }
    // Not even the data folder was made, and nothing was written beside or above it.
    EXPECT_TRUE(fs::is_empty(root));
    EXPECT_FALSE(fs::exists(root.parent_path() / escape));
    // The program's own database still loads and migrates.
    ASSERT_TRUE(store.load(url).ok);
    EXPECT_TRUE(fs::exists(db_file()));
}

TEST_F(SqlAddresses, NamesThatOnlyLookLikeClimbingStayInTheFolder) {
    SqlStore store(SqlOptions{"com.zentally.app", {}});
    for (const std::string name : {"..hidden.db", "notes..db", "a...b", ".db.."}) {
        SCOPED_TRACE(name);
        Answer loaded = store.load("sqlite:" + name);
        ASSERT_TRUE(loaded.ok) << loaded.text;
        EXPECT_TRUE(fs::exists(folder() / name));
    }
}

}  // namespace
}  // namespace zt::platform::sql::testing
