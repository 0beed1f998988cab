#include "cli/row_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "format/fixed_field.hpp"
#include "text/utf8.hpp"

namespace griv::cli {
namespace {

// The room a number's text is given: any finite double with 9 decimals fits.
constexpr std::size_t NUMBER_ROOM = 352;

char* put(char* p, std::string_view s) {
    if (s.empty()) return p;  // its data may be null, which memcpy may not take
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

char* put_fixed(char* p, double v, int decimals, bool comma) {
    // The two counts of decimals the columns have, in line; any other too.
    char* end = decimals == 9   ? fixed_text_compile_time<9>(p, p + NUMBER_ROOM, v)
                : decimals == 4 ? fixed_text_compile_time<4>(p, p + NUMBER_ROOM, v)
                                : FIXED_TEXT(p, p + NUMBER_ROOM, v, decimals).ptr;
    // A value that rounds to zero is written without a sign ("-0.000000000"
    // would read back as a negative zero).
    if (*p == '-' && std::all_of(p + 1, end, [](char c) { return c == '0' || c == '.'; })) {
        std::memmove(p, p + 1, static_cast<std::size_t>(end - p - 1));
        --end;
    }
    if (comma) std::replace(p, end, '.', ',');
    return end;
}

// A number of the GeoJSON text: null when it is not finite (JSON has no NaN).
char* put_json_number(char* p, double v, int decimals) {
    return std::isfinite(v) ? put_fixed(p, v, decimals, false) : put(p, "null");
}

bool json_plain(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\'; }

// The room of a text as a JSON string, quotes included: 6 characters at most a byte.
std::size_t json_room(std::string_view s) { return 2 + 6 * s.size(); }

char* put_json_string(char* p, std::string_view s) {
    *p++ = '"';
    if (std::all_of(s.begin(), s.end(), json_plain)) {
        p = put(p, s);
        *p++ = '"';
        return p;
    }
    constexpr char HEX[] = "0123456789abcdef";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': p = put(p, "\\\""); break;
        case '\\': p = put(p, "\\\\"); break;
        case '\n': p = put(p, "\\n"); break;
        case '\r': p = put(p, "\\r"); break;
        case '\t': p = put(p, "\\t"); break;
        default:
            if (c < 0x20) {
                p = put(p, "\\u00");
                *p++ = HEX[c >> 4];
                *p++ = HEX[c & 15];
            } else {
                *p++ = ch;
            }
        }
    }
    *p++ = '"';
    return p;
}

// The room of a CSV field's text, quoted with its quotes doubled.
std::size_t csv_room(std::string_view s) { return 2 + 2 * s.size(); }

char* put_csv_text(char* p, std::string_view s, bool comma) {
    // One pass over the text (find_first_of would search the set once a character).
    const char separator = comma ? ';' : ',';
    // A text that begins with a byte order mark is quoted: written first in
    // the file, a reader would take its mark for the file's.
    const bool plain = std::none_of(s.begin(), s.end(), [separator](char c) {
        return c == separator || c == '"' || c == '\r' || c == '\n';
    }) && s.substr(0, 3) != "\xEF\xBB\xBF";
    if (plain) return put(p, s);
    *p++ = '"';
    for (const char c : s) {
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    *p++ = '"';
    return p;
}

std::vector<int> mgrs_systems(const std::vector<Column>& cols) {
    std::vector<int> out;
    for (const Column& c : cols)
        if (c.value == Column::Value::Mgrs) out.push_back(c.system.index);
    return out;
}

constexpr std::string_view FEATURE_START =
    "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
constexpr std::string_view PROPERTIES_START = "]},\"properties\":{";

// The JSON key `,"name":` of a property, escaped; without the comma when first.
std::string json_key(std::string_view name, bool first) {
    std::string key(1 + json_room(name) + 1, '\0');
    char* p = key.data();
    if (!first) *p++ = ',';
    p = put_json_string(p, name);
    *p++ = ':';
    key.resize(static_cast<std::size_t>(p - key.data()));
    return key;
}

// Calls put(text) for each of a row's `count` leading texts (the last takes
// what is left, separators and all).
template <class Put>
void for_each_lead(std::string_view code, std::size_t count, Put put) {
    for (std::size_t i = 1;; ++i) {
        const std::size_t end = i < count ? code.find(LEAD_SEPARATOR) : std::string_view::npos;
        put(code.substr(0, end));
        if (end == std::string_view::npos) return;
        code.remove_prefix(end + 1);
    }
}

}  // namespace

void Text::grow(std::size_t n) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t{4096}});
    auto data = std::make_unique<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

// ---- CSV ------------------------------------------------------------------

CsvFormat::CsvFormat(std::vector<Column> cols, bool decimal_comma, std::vector<std::string> lead)
    : cols_(std::move(cols)),
      lead_(std::move(lead)),
      mgrs_(mgrs_systems(cols_)),
      room_(cols_.size() * (1 + NUMBER_ROOM) + 2),
      comma_(decimal_comma) {}

void CsvFormat::begin(Text& text) const {
    const char sep = comma_ ? ';' : ',';
    std::size_t room = utf8::BOM.size() + 2;
    for (const std::string& name : lead_) room += 1 + csv_room(name);
    for (const Column& c : cols_) room += 1 + csv_room(c.name);
    char* p = text.room(room);
    // Italian spreadsheets read a file of decimal commas as UTF-8 only when
    // it starts with the byte order mark.
    if (comma_) p = put(p, utf8::BOM);
    for (std::size_t i = 0; i < lead_.size(); ++i) {
        if (i > 0) *p++ = sep;
        p = put_csv_text(p, lead_[i], comma_);
    }
    for (const Column& c : cols_) {
        *p++ = sep;
        p = put_csv_text(p, c.name, comma_);
    }
    p = put(p, "\r\n");
    text.commit(p);
}

void CsvFormat::end(Text&) const {}

void CsvFormat::row(Text& text, std::string_view code, bool,
                    std::span<const Result> results) const {
    // Each leading text's quotes and the separator after it: 3 more a text.
    std::size_t room = room_ + csv_room(code) + 3 * lead_.size();
    for (const int s : mgrs_) room += csv_room(results[static_cast<std::size_t>(s)].mgrs);
    char* p = text.room(room);
    const char sep = comma_ ? ';' : ',';
    bool first = true;
    for_each_lead(code, lead_.size(), [&](std::string_view t) {
        if (!first) *p++ = sep;
        first = false;
        p = put_csv_text(p, t, comma_);
    });
    for (const Column& c : cols_) {
        *p++ = sep;
        const Result& r = results[c.system.index];
        if (c.value == Column::Value::Mgrs) {
            p = put_csv_text(p, r.mgrs, comma_);
            continue;
        }
        const double v = value_of(r, c.value);
        if (std::isfinite(v)) p = put_fixed(p, v, c.decimals, comma_);
    }
    p = put(p, "\r\n");
    text.commit(p);
}

// ---- GeoJSON --------------------------------------------------------------

GeoJsonFormat::GeoJsonFormat(std::vector<Column> cols, int wgs84, std::vector<std::string> lead)
    : cols_(std::move(cols)), mgrs_(mgrs_systems(cols_)), wgs84_(wgs84) {
    static_assert(NUMBER_ROOM >= Key::BLOCK, "a key's block may overrun into its value's room");
    room_ = FEATURE_START.size() + 3 * (1 + NUMBER_ROOM) + PROPERTIES_START.size() + 2;
    for (const std::string& name : lead) {
        lead_keys_.push_back(json_key(name, lead_keys_.empty()));
        room_ += lead_keys_.back().size() + 2;  // and the quotes of its value
    }
    for (const Column& c : cols_) {
        std::string key = json_key(c.name, false);
        room_ += key.size() + NUMBER_ROOM;
        Key k{std::move(key), {}};
        std::memcpy(k.block, k.text.data(), std::min(k.text.size(), Key::BLOCK));
        keys_.push_back(std::move(k));
    }
}

void GeoJsonFormat::begin(Text& text) const {
    text.append("{\"type\":\"FeatureCollection\",\"features\":[\n");
}

void GeoJsonFormat::end(Text& text) const { text.append("\n]}\n"); }

void GeoJsonFormat::row(Text& text, std::string_view code, bool has_h,
                        std::span<const Result> results) const {
    std::size_t room = room_ + json_room(code);
    for (const int s : mgrs_) room += json_room(results[static_cast<std::size_t>(s)].mgrs);
    char* p = text.room(room);
    const Result& w = results[static_cast<std::size_t>(wgs84_)];
    p = put(p, FEATURE_START);
    p = put_json_number(p, w.coord.c2, 9);
    *p++ = ',';
    p = put_json_number(p, w.coord.c1, 9);
    if (has_h) {
        *p++ = ',';
        p = put_json_number(p, w.coord.h, 4);
    }
    p = put(p, PROPERTIES_START);
    std::size_t lead = 0;
    for_each_lead(code, lead_keys_.size(), [&](std::string_view t) {
        p = put(p, lead_keys_[lead++]);
        p = put_json_string(p, t);
    });
    for (std::size_t i = 0; i < cols_.size(); ++i) {
        const Column& c = cols_[i];
        const Key& key = keys_[i];
        if (key.text.size() <= Key::BLOCK) {
            std::memcpy(p, key.block, Key::BLOCK);
            p += key.text.size();
        } else {
            p = put(p, key.text);
        }
        const Result& r = results[c.system.index];
        if (c.value == Column::Value::Mgrs) {
            p = r.mgrs.empty() ? put(p, "null") : put_json_string(p, r.mgrs);
            continue;
        }
        const double v = value_of(r, c.value);
        p = put_json_number(p, v, c.decimals);
    }
    p = put(p, "}}");
    text.commit(p);
}

// ---- writing --------------------------------------------------------------

// The written part of a file on its way to the disk while the run goes on.
// With a thread: an fdatasync each time STEP more bytes were written, on a
// descriptor of its own, so that it may go on whatever the writing side does
// with its stream. Without: a sync_file_range that starts the pages'
// writeback and returns at once.
class RowOutput::Writeback {
public:
    Writeback(std::FILE* f, bool thread) : fd_(::dup(::fileno(f))) {
        if (fd_ >= 0 && thread) thread_ = helper_thread([this] { run(); });
    }
    ~Writeback() {
        stop();
        if (fd_ >= 0) ::close(fd_);
    }
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;

    // `total` bytes written to the file so far.
    void written(std::uint64_t total) {
        if (fd_ < 0 || total - handed_ < STEP) return;
        if (thread_.joinable()) {
            {
                std::lock_guard lock(m_);
                total_ = total;
            }
            cv_.notify_one();
        } else {
#ifdef __linux__
            // A hint: it reports no write error the final fsync would miss.
            (void)::sync_file_range(fd_, static_cast<off64_t>(handed_),
                                    static_cast<off64_t>(total - handed_), SYNC_FILE_RANGE_WRITE);
#endif
        }
        handed_ = total;
    }
    // Waits for a sync under way; no more after it.
    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    // A sync failed: an error the file's final fsync may no longer report.
    bool failed() const { return failed_.load(); }
    // Its errno, once failed() is true.
    int error() const { return failed_.load() ? error_ : 0; }

private:
    static constexpr std::uint64_t STEP = std::uint64_t{8} << 20;

    void run() {
        std::unique_lock lock(m_);
        std::uint64_t synced = 0;
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || total_ > synced; });
            if (stop_) return;
            const std::uint64_t target = total_;
            lock.unlock();
            if (::fdatasync(fd_) != 0) {
                error_ = errno;
                failed_ = true;
            }
            lock.lock();
            synced = target;
        }
    }

    const int fd_;
    std::uint64_t handed_ = 0;  // bytes, on the writing side
    std::mutex m_;
    std::condition_variable cv_;
    std::uint64_t total_ = 0;  // guarded by m_
    bool stop_ = false;        // guarded by m_
    int error_ = 0;  // set before failed_
    std::atomic<bool> failed_{false};
    std::thread thread_;  // last: starts once the rest is built
};

RowOutput::Sink::Sink(std::FILE* f, bool early_writeback, bool sync_thread) : f_(f) {
    if (early_writeback) writeback_ = std::make_unique<Writeback>(f, sync_thread);
}

RowOutput::Sink::~Sink() = default;

void RowOutput::Sink::write(const char* p, std::size_t n) {
    if (n == 0) return;
    if (std::fwrite(p, 1, n, f_) != n) {
        if (!failed_) error_ = errno;
        failed_ = true;
    }
    written_ += n;
    if (writeback_) writeback_->written(written_);
}

void RowOutput::Sink::stop_writeback() {
    if (writeback_) writeback_->stop();
}

void RowOutput::Sink::put(std::string_view s) {
    if (buf_.size() + s.size() <= BUFFER) {
        buf_.append(s);
        return;
    }
    flush();
    write(s.data(), s.size());
}

void RowOutput::Sink::flush() {
    write(buf_.data(), buf_.size());
    buf_.clear();
}

int RowOutput::Sink::error() const {
    if (error_ != 0 || !writeback_) return error_;
    return writeback_->error();
}

bool RowOutput::Sink::failed() const {
    return failed_ || std::ferror(f_) != 0 || (writeback_ && writeback_->failed());
}

void RowOutput::Batch::clear() {
    used = 0;
    codes.clear();
    rows.clear();
}

RowOutput::RowOutput(std::FILE* f, const RowFormat& format, bool threaded, bool early_writeback)
    : format_(format), width_(systems().size()), sink_(f, early_writeback, threaded) {
    if (threaded)
        stage_.emplace([this](const Batch& b) { write(b); });
    else
        one_.resize(width_);
}

RowOutput::~RowOutput() = default;

void RowOutput::begin() { format_.begin(sink_.buffer()); }

std::span<Result> RowOutput::slot() {
    if (!stage_) return one_;
    Batch& b = stage_->current();
    if (b.results.size() < (b.used + 1) * width_) b.results.resize((b.used + 1) * width_);
    return std::span<Result>(b.results).subspan(b.used * width_, width_);
}

void RowOutput::format_row(Text& text, bool first, std::string_view code, bool has_h,
                           std::span<const Result> results) const {
    if (!first) text.append(format_.separator());
    format_.row(text, code, has_h, results);
    long outside = 0;
    for (const int s : area_targets_) outside += results[static_cast<std::size_t>(s)].in_area ? 0 : 1;
    if (outside) outside_.fetch_add(outside, std::memory_order_relaxed);
}

void RowOutput::add(std::string_view code, bool has_h) {
    const bool first = rows_ == 0;
    ++rows_;
    if (!stage_) {
        format_row(sink_.buffer(), first, code, has_h, one_);
        sink_.flush_when_full();
        return;
    }
    Batch& b = stage_->current();
    b.codes.append(code);
    b.rows.push_back({code.size(), has_h, first});
    ++b.used;
    stage_->item_added();
}

void RowOutput::write(const Batch& b) {
    std::size_t code_at = 0;
    for (std::size_t i = 0; i < b.used; ++i) {
        const Row& row = b.rows[i];
        const std::string_view code(b.codes.data() + code_at, row.code_size);
        code_at += row.code_size;
        format_row(sink_.buffer(), row.first, code, row.has_h, slot_of(b, i));
        sink_.flush_when_full();
    }
}

void RowOutput::flush() {
    if (stage_) stage_->drain();
    sink_.flush();
}

void RowOutput::end() {
    if (stage_) stage_->drain();
    format_.end(sink_.buffer());
    sink_.flush();
    sink_.stop_writeback();
}

bool RowOutput::failed() const { return sink_.failed(); }

int RowOutput::error() const { return sink_.error(); }

}  // namespace griv::cli
