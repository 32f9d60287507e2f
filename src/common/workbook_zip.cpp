/*
 * Gives the workbook readers their package access: ZipArchive opens a zip from memory or from a
 * file through libzip, refuses a member whose declared inflated size passes the limit, and streams
 * members in 64 KiB chunks while counting what really inflates. XmlPart feeds such a stream to an
 * Expat parser whose handlers the caller sets beforehand, so a part is parsed without being held
 * whole. On top sit the package rules: a part's relationships are read from its _rels file,
 * targets are resolved against the part's folder into member names, and main_part follows the root
 * relationships to the workbook part.
 */
#include "common/workbook_zip.hpp"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace zt {

// zip_discard closes the archive without writing anything back, which fits an archive opened
// read-only.
void ZipArchive::Close::operator()(zip_t* z) const {
    zip_discard(z);
}

Result<ZipArchive> ZipArchive::adopt(zip_t* z, std::uint64_t max_member_bytes) {
    ZipArchive archive;
    // Ownership is taken at once, so z is discarded on every return, including the refusal below.
    archive.zip_.reset(z);
    archive.max_member_bytes_ = max_member_bytes;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // Members whose stat fails are passed over here; reading them later still goes through
        // stream's own count.
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        // Only declared sizes are checked here; stream counts what really inflates. The message
        // gives the limit in MiB: 268435456 bytes shifted right by 20 reads 256.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > max_member_bytes) {
            return fail("the member " + std::string(st.name ? st.name : "?") + " declares " +
                        std::to_string(st.size) + " bytes once inflated, more than the " +
                        std::to_string(max_member_bytes >> 20) +
                        " MiB this program reads; the file looks damaged");
        }
    }
    return archive;
}

Result<ZipArchive> ZipArchive::open_source(zip_source_t* source, std::uint64_t max_member_bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &error);
    // When opening fails the source still belongs to this code, so it is freed here; on success
    // the archive owns it.
    if (z == nullptr) {
        zip_source_free(source);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail("the file is not a readable zip archive: " + text);
    }
    zip_error_fini(&error);
    return adopt(z, max_member_bytes);
}

Result<ZipArchive> ZipArchive::open(std::string_view bytes, std::uint64_t max_member_bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0 libzip does not free bytes and the source reads from them in place, so they
    // must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail("could not read the zip archive: " + text);
    }
    zip_error_fini(&error);
    return open_source(source, max_member_bytes);
}

Result<ZipArchive> ZipArchive::open_file(const std::string& path, std::uint64_t max_member_bytes) {
    // Start 0 and length -1 take the whole file.
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, nullptr);
    if (source == nullptr) return fail("could not read the file");
    return open_source(source, max_member_bytes);
}

bool ZipArchive::contains(const std::string& name) const {
    // Lookup ignores case (ZIP_FL_NOCASE), so "XL/Workbook.xml" finds xl/workbook.xml; stream
    // looks members up the same way.
    return zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE) >= 0;
}

Result<void> ZipArchive::stream(const std::string& name,
                                const std::function<bool(std::string_view)>& sink) const {
    // Inflates the member in chunks of 64 KiB and hands each to sink; a sink returning false ends
    // the read with success, which XmlPart::parse relies on to stop early.
    zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return fail("the part " + name + " is missing");
    zip_file_t* file = zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        return fail("could not open " + name + ": " + zip_strerror(zip_.get()));
    }
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    Result<void> result;
    for (;;) {
        zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            result = fail("could not inflate " + name + ": " + zip_file_strerror(file));
            break;
        }
        if (n == 0) break;
        // The running total is checked before the chunk goes to sink, so a chunk passing the limit
        // is never handed on, whatever size the member declared.
        total += static_cast<std::uint64_t>(n);
        if (total > max_member_bytes_) {
            result = fail("the part " + name + " inflates past " +
                          std::to_string(max_member_bytes_ >> 20) +
                          " MiB, more than this program reads; the file looks damaged");
            break;
        }
        if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) break;
    }
    // Reached on every path out of the loop, error or not.
    zip_fclose(file);
    return result;
}

Result<std::string> ZipArchive::read(const std::string& name) const {
    std::string out;
    auto r = stream(name, [&](std::string_view chunk) {
        out.append(chunk);
        return true;
    });
    if (!r.ok()) return std::move(r).take_error();
    return out;
}

// Looks only at data beginning with the eight bytes of kCompoundMagic, then searches anywhere in
// it for the name EncryptedPackage written as UTF-16LE, low byte first.
bool is_encrypted_package(std::string_view bytes) {
    static constexpr std::string_view kCompoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (bytes.substr(0, 8) != kCompoundMagic) return false;
    static constexpr char16_t kName[] = u"EncryptedPackage";
    std::string needle;
    for (char16_t c : std::u16string_view(kName)) {
        needle.push_back(static_cast<char>(c & 0xFF));
        needle.push_back(static_cast<char>(c >> 8));
    }
    return bytes.find(needle) != std::string_view::npos;
}

// With namespaces on, Expat gives each name as its namespace URI and local name joined by a space.
XmlPart::XmlPart(bool namespaces)
    : parser_(namespaces ? XML_ParserCreateNS(nullptr, ' ') : XML_ParserCreate(nullptr)) {}

XmlPart::~XmlPart() {
    XML_ParserFree(parser_);
}

// The caller sets handlers and user data beforehand. Chunks go to XML_Parse as they inflate; each
// is at most 64 KiB, so the int cast holds.
Result<void> XmlPart::parse(const ZipArchive& zip, const std::string& member) {
    bool suspended = false;
    std::string error;
    auto fed = zip.stream(member, [&](std::string_view chunk) {
        if (XML_Parse(parser_, chunk.data(), static_cast<int>(chunk.size()), XML_FALSE) ==
            XML_STATUS_ERROR) {
            // XML_ERROR_ABORTED is what a stopped parser reports; it ends feeding and counts as
            // success, leaving any reason to the handlers' own state.
            if (XML_GetErrorCode(parser_) == XML_ERROR_ABORTED) {
                suspended = true;
            } else {
                error = "malformed XML in " + member + " at line " +
                        std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                        XML_ErrorString(XML_GetErrorCode(parser_));
            }
            return false;
        }
        return true;
    });
    if (!fed.ok()) return fed;
    if (suspended) return {};
    if (!error.empty()) return fail(error);
    // The final call with isFinal set reports what only shows at the end, such as an unclosed
    // element or an empty part.
    if (XML_Parse(parser_, nullptr, 0, XML_TRUE) == XML_STATUS_ERROR &&
        XML_GetErrorCode(parser_) != XML_ERROR_ABORTED) {
        return fail("malformed XML in " + member + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                    XML_ErrorString(XML_GetErrorCode(parser_)));
    }
    return {};
}

// attrs is Expat's null-terminated list of name and value pairs; the first name whose local part
// matches wins, and nullptr means absent.
const char* find_attribute(const char** attrs, std::string_view local) {
    for (int i = 0; attrs[i] != nullptr; i += 2) {
        if (local_name(attrs[i]) == local) return attrs[i + 1];
    }
    return nullptr;
}

// Replaces each _xHHHH_ (four hex digits) with the UTF-8 of that code point: "_x00E9_" gives bytes
// C3 A9 and "_x000D_" a carriage return. Text without "_x" returns at once, uncopied.
void decode_ooxml_escapes(std::string& text) {
    if (text.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned code = 0;
        // Needs seven characters from i, with 'x' second and '_' seventh; any other underscore is
        // copied as it is.
        if (text[i] == '_' && i + 7 <= text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            auto [end, ec] = std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
            if (ec == std::errc() && end == text.data() + i + 6) {
                // UTF-8 of one BMP code point; a lone surrogate stays as written.
                if (code >= 0xD800 && code <= 0xDFFF) {
                    out.append(text, i, 7);
                } else if (code < 0x80) {
                    out.push_back(static_cast<char>(code));
                } else if (code < 0x800) {
                    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                } else {
                    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
                i += 7;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    text = std::move(out);
}

namespace {

// True for a path of one or more names, none of them empty, "." or "..".
bool plain_path(std::string_view path) {
    // An empty path, a doubled slash or a trailing slash each give an empty name and so false:
    // "a//b" and "a/" fail, "xl/worksheets" passes.
    for (;;) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (name.empty() || name == "." || name == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

// Turns a relationship target into a member name relative to source_part's folder; a leading slash
// means from the package root.
std::string resolve_part(std::string_view source_part, std::string_view target) {
    // Most targets ("worksheets/sheet1.xml") join their folder as they are; a workbook may name
    // hundreds of thousands.
    const auto folder_end = source_part.find_last_of('/');
    const std::string_view folder = folder_end == std::string_view::npos
                                        ? std::string_view()
                                        : source_part.substr(0, folder_end);
    // The quick path joins folder and target as they are: from xl/workbook.xml,
    // worksheets/sheet1.xml gives xl/worksheets/sheet1.xml.
    if (!target.empty() && target.front() != '/' && plain_path(target) &&
        (folder.empty() || plain_path(folder))) {
        std::string out;
        out.reserve(folder.size() + 1 + target.size());
        out.append(folder);
        if (!folder.empty()) out += '/';
        out.append(target);
        return out;
    }
    std::string joined;
    // Otherwise the path is split on slashes and rebuilt: empty and "." pieces drop out and ".."
    // removes the piece before it, so ../media/a.png from xl/worksheets/sheet1.xml gives
    // xl/media/a.png, /xl/styles.xml gives xl/styles.xml, and a ".." at the top is dropped.
    if (!target.empty() && target.front() == '/') {
        joined = std::string(target.substr(1));
    } else {
        auto slash = source_part.find_last_of('/');
        if (slash != std::string_view::npos) joined = std::string(source_part.substr(0, slash + 1));
        joined += target;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = joined;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(piece);
    }
    std::string out;
    for (auto p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

}  // namespace zt

namespace zt {

namespace {

// source is the part whose relationships are read; targets resolve against its folder, and it is
// empty for the package root.
struct RelsState {
    std::string source;
    std::vector<Relationship> rels;
};

void XMLCALL rels_start(void* data, const char* name, const char** attrs) {
    auto* state = static_cast<RelsState*>(data);
    if (local_name(name) != "Relationship") return;
    const char* id = find_attribute(attrs, "Id");
    const char* type = find_attribute(attrs, "Type");
    const char* target = find_attribute(attrs, "Target");
    const char* mode = find_attribute(attrs, "TargetMode");
    Relationship rel;
    rel.id = id ? id : "";
    std::string_view kind = type ? type : "";
    // The type URI is cut to its tail from the last slash, slash included: a type ending in
    // /relationships/officeDocument is kept as "/officeDocument", the form relationship_is checks.
    if (auto slash = kind.find_last_of('/'); slash != std::string_view::npos) {
        kind.remove_prefix(slash);
    }
    rel.type = kind;
    // External targets, and relationships without Target, keep an empty target rather than a
    // resolved member name.
    if (target != nullptr && !(mode != nullptr && std::string_view(mode) == "External")) {
        rel.target = resolve_part(state->source, target);
    }
    state->rels.push_back(std::move(rel));
}

// The relationships of xl/workbook.xml live in xl/_rels/workbook.xml.rels; a part at the top such
// as doc.xml uses _rels/doc.xml.rels.
std::string rels_part_of(const std::string& part) {
    auto slash = part.find_last_of('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

}  // namespace

Result<std::vector<Relationship>> read_relationships(const ZipArchive& zip,
                                                     const std::string& part) {
    // An empty part means the package itself, read from _rels/.rels. A missing rels part is not an
    // error: it yields no relationships.
    std::string rels_part = part.empty() ? "_rels/.rels" : rels_part_of(part);
    if (!zip.contains(rels_part)) return std::vector<Relationship>{};
    RelsState state;
    state.source = part;
    XmlPart xml;
    XML_SetUserData(xml.parser(), &state);
    XML_SetStartElementHandler(xml.parser(), rels_start);
    auto parsed = xml.parse(zip, rels_part);
    if (!parsed.ok()) return std::move(parsed).take_error();
    return std::move(state.rels);
}

std::unordered_map<std::string_view, std::string_view> targets_by_id(
    const std::vector<Relationship>& rels) {
    // Keys and values view strings in rels, so the map is only usable while rels lives unchanged.
    // A repeated id keeps the last relationship's target.
    std::unordered_map<std::string_view, std::string_view> targets;
    targets.reserve(rels.size());
    for (const auto& rel : rels) targets.insert_or_assign(rel.id, rel.target);
    return targets;
}

bool relationship_is(std::string_view type, std::string_view kind) {
    // True when type ends in '/' followed by kind: "/sharedStrings" matches sharedStrings, while
    // "/xsharedStrings" does not because the character before kind is not a slash.
    return type.size() > kind.size() && type.substr(type.size() - kind.size()) == kind &&
           type[type.size() - kind.size() - 1] == '/';
}

std::string main_part(const ZipArchive& zip, const std::string& fallback) {
    // Follows the root relationships to the first officeDocument target the archive holds; with
    // none, or when the root relationships fail to parse, fallback is returned unchecked.
    auto rels = read_relationships(zip, "");
    if (rels.ok()) {
        for (const auto& rel : rels.value()) {
            if (relationship_is(rel.type, "officeDocument") && !rel.target.empty() &&
                zip.contains(rel.target)) {
                return rel.target;
            }
        }
    }
    return fallback;
}

}  // namespace zt
