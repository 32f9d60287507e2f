#pragma once
// One workbook sheet as text: the used rectangle (the smallest rectangle holding every cell
// with a value), row by row, each cell as its text. Row 0 and column 0 are the rectangle's
// first row and column, so every position in the grid is relative to the rectangle; an empty
// sheet has no rows. Every row has the rectangle's width; a cell without a value reads as the
// empty text.
//
// The grid stores each distinct text once (a shared string or a repeated cell is one text that
// many cells refer to) and only the cells that hold a value, so its memory follows the bytes of
// text rather than the rectangle's area.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// Where a text lies in a TextStore.
struct TextRef {
    std::uint32_t at = 0;  // block number and offset within the block
    std::uint32_t size = 0;
};

// Append-only text in blocks that never move, so that growing the store copies nothing.
class TextStore {
public:
    TextStore() = default;
    TextStore(TextStore&&) = default;
    TextStore& operator=(TextStore&&) = default;
    TextStore(const TextStore& other) { *this = other; }
    TextStore& operator=(const TextStore& other);

    static constexpr unsigned kOffsetBits = 18;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << kOffsetBits;
    static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kOffsetBits);

    // False when the store cannot address any more text.
    bool append(std::string_view text, TextRef& out);
    std::string_view view(TextRef ref) const {
        if (ref.size == 0) return {};
        return {blocks_[ref.at >> kOffsetBits].get() + (ref.at & (kBlockBytes - 1)), ref.size};
    }
    std::uint64_t reserved_bytes() const { return reserved_; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::size_t> block_bytes_;
    std::size_t open_block_ = SIZE_MAX;  // the block small texts go into
    std::size_t open_used_ = 0;
    std::uint64_t reserved_ = 0;
};

// A vector in fixed blocks: no reallocation copies, and no doubling overshoot beyond one block.
template <class T>
class BlockVector {
public:
    BlockVector() = default;
    BlockVector(BlockVector&&) = default;
    BlockVector& operator=(BlockVector&&) = default;
    BlockVector(const BlockVector& other) { *this = other; }
    BlockVector& operator=(const BlockVector& other) {
        if (this == &other) return *this;
        blocks_.clear();
        for (const auto& block : other.blocks_) {
            blocks_.push_back(std::make_unique<T[]>(kBlock));
            std::copy(block.get(), block.get() + kBlock, blocks_.back().get());
        }
        size_ = other.size_;
        return *this;
    }

    static constexpr unsigned kShift = 14;
    static constexpr std::size_t kBlock = std::size_t{1} << kShift;

    void push_back(const T& v) {
        if ((size_ & (kBlock - 1)) == 0) blocks_.push_back(std::make_unique<T[]>(kBlock));
        blocks_.back()[size_ & (kBlock - 1)] = v;
        ++size_;
    }
    const T& operator[](std::size_t i) const { return blocks_[i >> kShift][i & (kBlock - 1)]; }
    std::size_t size() const { return size_; }
    std::uint64_t reserved_bytes() const { return blocks_.size() * kBlock * sizeof(T); }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

class SheetBuilder;

class TextGrid {
public:
    // The stored cells of one sheet row: a run of columns, or (for a row whose values lie far
    // apart) each cell with its column.
    struct RowCells {
        std::uint64_t start = 0;         // first cell in cells_
        std::uint64_t columns = kDense;  // first column number in columns_, or kDense
        std::uint32_t first_col = 0;     // sheet column of the first cell
        std::uint32_t count = 0;         // cells stored
        static constexpr std::uint64_t kDense = UINT64_MAX;
    };

    class Row {
    public:
        // The rectangle's width.
        std::size_t size() const { return width_; }
        bool empty() const { return width_ == 0; }
        // The text at grid column `col`; empty for a cell without a value or beyond the row.
        std::string_view operator[](std::size_t col) const;
        // Calls f(grid column, text) for the stored cells, left to right (cells without a value
        // may be among them, as empty texts).
        template <class F>
        void for_each_stored(F&& f) const {
            if (cells_ == nullptr) return;
            for (std::uint32_t i = 0; i < cells_->count; ++i) {
                const std::uint32_t sheet_col = cells_->columns == RowCells::kDense
                                                    ? cells_->first_col + i
                                                    : grid_->columns_[cells_->columns + i];
                f(static_cast<std::size_t>(sheet_col - grid_->min_col_),
                  grid_->store_.view(grid_->cells_[cells_->start + i]));
            }
        }

    private:
        friend class TextGrid;
        Row(const TextGrid* grid, const RowCells* cells, std::size_t width)
            : grid_(grid), cells_(cells), width_(width) {}
        const TextGrid* grid_;
        const RowCells* cells_;
        std::size_t width_;
    };

    std::size_t row_count() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    std::size_t width() const { return width_; }
    Row row(std::size_t r) const { return Row(this, &rows_[r], width_); }

    // A grid of exactly these rows (its width the longest row's), every given cell a value.
    static TextGrid from_rows(const std::vector<std::vector<std::string>>& rows);
    // Every row padded to the width; for small grids (tests).
    std::vector<std::vector<std::string>> to_rows() const;

    // Bytes the grid holds: its text blocks, cell table and row table.
    std::uint64_t memory_bytes() const;

private:
    friend class SheetBuilder;
    TextStore store_;
    BlockVector<TextRef> cells_;
    BlockVector<std::uint32_t> columns_;
    std::vector<RowCells> rows_;
    std::uint32_t min_col_ = 0;
    std::size_t width_ = 0;
};

inline std::string_view TextGrid::Row::operator[](std::size_t col) const {
    if (cells_ == nullptr || col >= width_ || cells_->count == 0) return {};
    const std::uint64_t sheet_col = grid_->min_col_ + col;
    if (cells_->columns == RowCells::kDense) {
        if (sheet_col < cells_->first_col || sheet_col - cells_->first_col >= cells_->count) {
            return {};
        }
        return grid_->store_.view(grid_->cells_[cells_->start + (sheet_col - cells_->first_col)]);
    }
    std::uint32_t lo = 0, hi = cells_->count;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (grid_->columns_[cells_->columns + mid] < sheet_col) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo == cells_->count || grid_->columns_[cells_->columns + lo] != sheet_col) return {};
    return grid_->store_.view(grid_->cells_[cells_->start + lo]);
}

}  // namespace zt
