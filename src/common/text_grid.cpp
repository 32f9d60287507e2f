/*
 * Copies and fills the text store, and converts a grid to and from plain rows of strings.
 * TextStore packs short texts into one open block and gives each long text a block of its own,
 * with the block number and offset packed into TextRef::at. TextGrid reads texts back through
 * those references.
 */
#include "common/text_grid.hpp"

namespace zt {

// Deep copy: each block is reallocated at its own recorded size and its bytes are copied. A long
// text's block can be smaller or larger than kBlockBytes. Because block numbers and offsets are
// kept, every TextRef stays valid against the copy.
TextStore& TextStore::operator=(const TextStore& other) {
    if (this == &other) return *this;
    blocks_.clear();
    for (std::size_t i = 0; i < other.blocks_.size(); ++i) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(other.block_bytes_[i]));
        std::copy(other.blocks_[i].get(), other.blocks_[i].get() + other.block_bytes_[i],
                  blocks_.back().get());
    }
    block_bytes_ = other.block_bytes_;
    open_block_ = other.open_block_;
    open_used_ = other.open_used_;
    reserved_ = other.reserved_;
    return *this;
}

// An empty text gets {0, 0} and no bytes, and view answers an empty view for any size 0 without
// touching blocks_. Example: a 100,000-byte text exceeds kBlockBytes / 4 (65,536), so it gets a
// 100,000-byte block at offset 0 and the open block stays as it was. A 300-byte text with 200
// bytes left in the open block starts a new full block, and the old block's tail stays unused.
bool TextStore::append(std::string_view text, TextRef& out) {
    out = TextRef{0, static_cast<std::uint32_t>(text.size())};
    if (text.empty()) return true;
    if (text.size() > UINT32_MAX) return false;
    // A long text gets a block of its own, so the open block keeps taking the short ones.
    const bool own_block = text.size() > kBlockBytes / 4;
    if (!own_block && open_block_ != SIZE_MAX && kBlockBytes - open_used_ >= text.size()) {
        std::copy(text.begin(), text.end(), blocks_[open_block_].get() + open_used_);
        out.at = static_cast<std::uint32_t>((open_block_ << kOffsetBits) | open_used_);
        open_used_ += text.size();
        return true;
    }
    // At most 2^14 blocks, because `at` keeps only 32 - kOffsetBits bits for the block number.
    if (blocks_.size() >= kMaxBlocks) return false;
    const std::size_t bytes = own_block ? text.size() : kBlockBytes;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    block_bytes_.push_back(bytes);
    reserved_ += bytes;
    std::copy(text.begin(), text.end(), blocks_.back().get());
    out.at = static_cast<std::uint32_t>((blocks_.size() - 1) << kOffsetBits);
    if (!own_block) {
        open_block_ = blocks_.size() - 1;
        open_used_ = text.size();
    }
    return true;
}

// Each cell is appended to the store separately, empty ones included, and each row is a dense run
// from column 0. min_col_ stays 0, so grid columns and sheet columns coincide.
TextGrid TextGrid::from_rows(const std::vector<std::vector<std::string>>& rows) {
    TextGrid grid;
    for (const auto& row : rows) {
        RowCells cells;
        cells.start = grid.cells_.size();
        cells.count = static_cast<std::uint32_t>(row.size());
        for (const auto& text : row) {
            TextRef ref;
            grid.store_.append(text, ref);
            grid.cells_.push_back(ref);
        }
        grid.rows_.push_back(cells);
        grid.width_ = std::max(grid.width_, row.size());
    }
    return grid;
}

// Cells past a row's stored count stay as the empty strings the resize created.
std::vector<std::vector<std::string>> TextGrid::to_rows() const {
    std::vector<std::vector<std::string>> out(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row view = row(r);
        out[r].resize(width_);
        view.for_each_stored([&](std::size_t col, std::string_view text) { out[r][col] = text; });
    }
    return out;
}

// Counts reserved capacity, not bytes in use: whole blocks of cells and columns, plus the row
// vector's capacity.
std::uint64_t TextGrid::memory_bytes() const {
    return store_.reserved_bytes() + cells_.reserved_bytes() + columns_.reserved_bytes() +
           rows_.capacity() * sizeof(RowCells);
}

}  // namespace zt
