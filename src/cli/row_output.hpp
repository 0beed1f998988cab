// The output side of griv convert: the columns a run shows, the two row
// formats (CSV records, GeoJSON features) and the buffered writing of the
// rows, in their order, on the converting thread or on a second one.
//
// A format is a pure function of one row: row() appends the row's text and
// reads nothing that changes, so either thread may call it. What goes between
// two rows (GeoJSON's ",\n") is the format's separator(), which RowOutput puts
// there because it knows whether a row came before.
//
// RowOutput takes a row in two steps: slot() is the storage the row's results
// are converted into, add() takes the row with its code. The slots are reused
// row after row and batch after batch, so the MGRS texts keep their memory
// and no result is copied.
//
// With a writing thread the rows go to it through the ordered-batch stage
// (threads/ordered_stage.hpp), which formats and writes them; the bytes are
// the same with one thread or two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "griv/griv.hpp"
#include "threads/ordered_stage.hpp"

namespace griv::cli {

// Text put together a row at a time, without a pass that clears memory first:
// room(n) gives where the next n characters at most go, commit() takes what
// was written up to the pointer it is given.
class Text {
public:
    char* room(std::size_t n) {
        if (capacity_ - size_ < n || !data_) grow(n);
        return data_.get() + size_;
    }
    void commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void append(std::string_view s) {
        if (s.empty()) return;  // its data may be null, which memcpy may not take
        char* p = room(s.size());
        std::memcpy(p, s.data(), s.size());
        size_ += s.size();
    }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }
    void clear() { size_ = 0; }

private:
    void grow(std::size_t n);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

// A row's leading texts, before its converted columns: its code, then the
// input's columns it keeps, joined by LEAD_SEPARATOR (no field of a record
// holds a line end).
inline constexpr char LEAD_SEPARATOR = '\n';

class RowFormat {
public:
    virtual ~RowFormat() = default;
    // The text before the first row and after the last.
    virtual void begin(Text& text) const = 0;
    virtual void end(Text& text) const = 0;
    // Appends the text of one row; results[i] for systems()[i]; `code` the
    // row's leading texts, as many as the format has lead names.
    virtual void row(Text& text, std::string_view code, bool has_h,
                     std::span<const Result> results) const = 0;
    // What goes between two rows.
    virtual std::string_view separator() const = 0;
};

// A header line, then one line a row ending CRLF; the code and MGRS texts
// quoted when they hold the separator, a quote or a line end. With
// decimal_comma the fields are separated by ';' and decimals by ','.
// A value that is not a number is an empty field.
class CsvFormat final : public RowFormat {
public:
    // `lead`: the names of the row's leading texts, the code's first.
    CsvFormat(std::vector<Column> cols, bool decimal_comma,
              std::vector<std::string> lead = {"code"});
    void begin(Text& text) const override;
    void end(Text& text) const override;
    void row(Text& text, std::string_view code, bool has_h,
             std::span<const Result> results) const override;
    std::string_view separator() const override { return {}; }

private:
    std::vector<Column> cols_;
    std::vector<std::string> lead_;
    std::vector<int> mgrs_;  // the systems of the MGRS columns
    std::size_t room_;       // a row's room but for its code and MGRS texts
    bool comma_;
};

// A FeatureCollection, a Point feature a row, one a line: the geometry is the
// position in the system `wgs84` (longitude, latitude, and the height when the
// row had one), the properties the code and the columns; a value that is not
// a number, or an empty MGRS text, is null.
class GeoJsonFormat final : public RowFormat {
public:
    // `lead`: the property names of the row's leading texts, the code's first.
    GeoJsonFormat(std::vector<Column> cols, int wgs84, std::vector<std::string> lead = {"code"});
    void begin(Text& text) const override;
    void end(Text& text) const override;
    void row(Text& text, std::string_view code, bool has_h,
             std::span<const Result> results) const override;
    std::string_view separator() const override { return ",\n"; }

private:
    std::vector<Column> cols_;
    // Each column's `,"name":`, escaped once; a short one also in a block of
    // fixed size, copied whole (the room of the value after it covers the
    // excess) by two moves instead of a call.
    struct Key {
        static constexpr std::size_t BLOCK = 32;
        std::string text;
        char block[BLOCK];
    };
    std::vector<Key> keys_;
    std::vector<std::string> lead_keys_;  // `"name":`, escaped; a comma before all but the first
    std::vector<int> mgrs_;  // the systems of the MGRS columns
    std::size_t room_;       // a row's room but for its code and MGRS texts
    int wgs84_;
};

// The rows of a run to an open file, in the order they are added.
class RowOutput {
public:
    // threaded: format and write on a second thread. early_writeback: `f` is
    // a regular file written from its start, whose pages go to the disk as
    // they fill, so that a final fsync has little left to wait for: with a
    // writing thread, a third one (waiting on the disk, hardly using the
    // processor) syncs the file's data every few megabytes; else the pages'
    // writeback is started without waiting for it.
    RowOutput(std::FILE* f, const RowFormat& format, bool threaded, bool early_writeback);
    ~RowOutput();
    RowOutput(const RowOutput&) = delete;
    RowOutput& operator=(const RowOutput&) = delete;

    // The format's text before the rows; once, before the first row.
    void begin();
    // Where the next row's results are to be converted: one result a system,
    // as convert_all fills them. What is left there by a row that was not
    // added is overwritten by the next.
    std::span<Result> slot();
    // Takes the row whose results are in slot().
    void add(std::string_view code, bool has_h);
    // Every row added so far handed to the file's stream (fwrite).
    void flush();
    // The format's text after the rows, then flush(); the file's syncs
    // during the run are over when it returns.
    void end();
    // Whether a write, or a sync of the file during the run, failed.
    bool failed() const;
    // The system's reason for the first failure, 0 when unknown.
    int error() const;
    // Count, in outside(), the results of these systems (catalogue positions)
    // that lie outside their system's area; set before the first row.
    void count_outside(std::vector<int> systems) { area_targets_ = std::move(systems); }
    long outside() const { return outside_.load(std::memory_order_relaxed); }

private:
    class Writeback;
    // The file with its buffer; used by one thread at a time.
    class Sink {
    public:
        Sink(std::FILE* f, bool early_writeback, bool sync_thread);
        ~Sink();
        Sink(const Sink&) = delete;
        Sink& operator=(const Sink&) = delete;
        // Text appended here is written by the next flush() or when it fills.
        Text& buffer() { return buf_; }
        void flush_when_full() {
            if (buf_.size() >= BUFFER) flush();
        }
        void put(std::string_view s);
        void flush();
        void stop_writeback();
        bool failed() const;
        int error() const;

    private:
        static constexpr std::size_t BUFFER = std::size_t{1} << 16;
        void write(const char* p, std::size_t n);
        std::FILE* f_;
        Text buf_;
        bool failed_ = false;
        int error_ = 0;  // errno of the first failed write
        std::uint64_t written_ = 0;             // bytes
        std::unique_ptr<Writeback> writeback_;  // with early_writeback
    };

    // A row as handed over: its code in the batch's codes (code_size
    // characters) and its results in the batch's slots.
    struct Row {
        std::size_t code_size;
        bool has_h;
        bool first;  // no row before it: no separator
    };
    struct Batch {
        // results[i * width, (i + 1) * width): row i of [0, used); the slots
        // after them keep their memory for the batches that reuse this one.
        std::vector<Result> results;
        std::size_t used = 0;
        std::string codes;      // the rows' codes, one after another
        std::vector<Row> rows;  // every row
        void clear();
        bool empty() const { return used == 0; }
    };

    std::span<const Result> slot_of(const Batch& b, std::size_t row) const {
        return std::span<const Result>(b.results).subspan(row * width_, width_);
    }
    void format_row(Text& text, bool first, std::string_view code, bool has_h,
                    std::span<const Result> results) const;
    void write(const Batch& b);  // on the writing thread

    const RowFormat& format_;
    const std::size_t width_;
    Sink sink_;
    std::vector<Result> one_;  // the slot, on one thread
    std::uint64_t rows_ = 0;   // rows added
    std::vector<int> area_targets_;
    mutable std::atomic<long> outside_{0};  // counted on either thread
    std::optional<OrderedStage<Batch>> stage_;  // last: its thread uses the rest
};

}  // namespace griv::cli
