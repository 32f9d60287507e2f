#include "lib/program_setup.hpp"

#include "zt_builtin_config.hpp"

namespace zt {

std::string_view program_config_json() {
    return builtin::config_json;
}

std::vector<platform::sql::Migration> program_migrations() {
    std::vector<platform::sql::Migration> list;
    for (const builtin::BuiltinMigration& m : builtin::migrations) {
        list.push_back({m.version, std::string(m.description), std::string(m.sql)});
    }
    return list;
}

void add_program_plugins(platform::Router& router, const platform::AppConfig& config) {
    platform::sql::SqlOptions sql{config.identifier, {}};
    sql.migrations[std::string(database_url)] = program_migrations();
    router.add_plugin(platform::sql::make_sql_plugin(std::move(sql)));
}

}  // namespace zt
