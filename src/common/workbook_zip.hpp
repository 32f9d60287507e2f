#pragma once
// Zip members and XML parts of the zip-based workbook formats, read with a cap on what is
// inflated so that a zip bomb ends in a failure instead of exhausting memory.

#include <expat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.hpp"
#include "common/workbook_reader.hpp"

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;

namespace zt {

class ZipArchive {
public:
    // Opens the archive held in `bytes` (which must outlive it). Fails when it is no zip archive
    // or when a member declares an inflated size above `max_member_bytes`.
    static Result<ZipArchive> open(std::string_view bytes, std::uint64_t max_member_bytes);
    // Opens the archive in the file at `path`, reading it as members are inflated, so that the
    // file's bytes are never held whole.
    static Result<ZipArchive> open_file(const std::string& path, std::uint64_t max_member_bytes);

    // Member names compare ASCII case-insensitively, as package part names do.
    bool contains(const std::string& name) const;
    Result<std::string> read(const std::string& name) const;
    // Hands the inflated member to `sink` in chunks; `sink` answers false to stop early.
    Result<void> stream(const std::string& name,
                        const std::function<bool(std::string_view)>& sink) const;

private:
    static Result<ZipArchive> open_source(zip_source_t* source, std::uint64_t max_member_bytes);
    static Result<ZipArchive> adopt(zip_t* z, std::uint64_t max_member_bytes);
    struct Close {
        void operator()(zip_t* z) const;
    };
    std::unique_ptr<zip_t, Close> zip_;
    std::uint64_t max_member_bytes_ = 0;
};

// True when `bytes` is a compound file holding an encrypted Office package.
bool is_encrypted_package(std::string_view bytes);

// Opens a zip-packaged workbook with `Reader` (constructed from the archive, then `load()`ed);
// every failure text starts with the format's `prefix`.
template <class Reader>
Result<std::unique_ptr<WorkbookReader>> open_zip_workbook(Result<ZipArchive> zip,
                                                          const char* prefix) {
    if (!zip.ok()) return fail(prefix + zip.error());
    auto reader = std::make_unique<Reader>(std::move(zip.value()));
    auto loaded = reader->load();
    if (!loaded.ok()) return fail(prefix + loaded.error());
    return std::unique_ptr<WorkbookReader>(std::move(reader));
}

template <class Reader>
Result<std::unique_ptr<WorkbookReader>> open_zip_workbook(std::string_view bytes,
                                                          const ReadLimits& limits,
                                                          const char* prefix) {
    if (is_encrypted_package(bytes)) {
        return fail(std::string(prefix) +
                    "the workbook is protected with a password; save it without one and try "
                    "again");
    }
    return open_zip_workbook<Reader>(ZipArchive::open(bytes, limits.max_member_bytes), prefix);
}

// A streaming expat parser over one zip member. Handlers see element names as written (with any
// prefix) unless `namespaces` is set, when they see "namespace-uri local-name".
class XmlPart {
public:
    explicit XmlPart(bool namespaces = false);
    ~XmlPart();
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    XML_Parser parser() const { return parser_; }
    // Parses the member through to its end, or until stop() is called from a handler.
    Result<void> parse(const ZipArchive& zip, const std::string& member);
    void stop() { XML_StopParser(parser_, XML_FALSE); }

private:
    XML_Parser parser_;
};

// The local part of a possibly prefixed XML name ("x:row" -> "row").
inline std::string_view local_name(const char* name) {
    std::string_view n(name);
    auto colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Value of the attribute whose local name is `local`, or null.
const char* find_attribute(const char** attrs, std::string_view local);

// Decodes the _xHHHH_ escapes that Open XML uses for characters XML cannot carry.
void decode_ooxml_escapes(std::string& text);

// Joins a relationship target to the folder of the part that names it, resolving "." and "..";
// a target starting with '/' is taken from the package root.
std::string resolve_part(std::string_view source_part, std::string_view target);

}  // namespace zt

namespace zt {

struct Relationship {
    std::string id;
    std::string type;    // the type's last segment with the '/' before it ("/worksheet")
    std::string target;  // the part's name in the package, or empty for an external target
};

// The relationships of `part` (from its _rels/<name>.rels); none when that part is missing.
Result<std::vector<Relationship>> read_relationships(const ZipArchive& zip,
                                                     const std::string& part);

// The targets of `rels` by id, for looking up each sheet's part in one step (a workbook may name
// hundreds of thousands of sheets); where an id repeats, its last relationship counts. The views
// point into `rels`.
std::unordered_map<std::string_view, std::string_view> targets_by_id(
    const std::vector<Relationship>& rels);

// The package's main part: the target of the root officeDocument relationship, else `fallback`.
std::string main_part(const ZipArchive& zip, const std::string& fallback);

// True when `type` names the relationship kind `kind` ("worksheet", "sharedStrings", ...).
bool relationship_is(std::string_view type, std::string_view kind);

}  // namespace zt
