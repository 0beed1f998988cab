#include "cli/row_output.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "geodesy/fixed_field.hpp"

namespace griv::cli {
namespace {

// Which value each column of a kind holds, in the order of the library's
// column_suffixes, and its decimals.
struct ColumnValue {
    Column::What what;
    int decimals;
};
constexpr ColumnValue GEOGRAPHIC_VALUES[] = {{Column::C1, 9}, {Column::C2, 9}, {Column::H, 4}};
constexpr ColumnValue GRID_VALUES[] = {
    {Column::C1, 4}, {Column::C2, 4}, {Column::Convergence, 9}, {Column::Scale, 9}};
constexpr ColumnValue CADASTRAL_VALUES[] = {{Column::C1, 4}, {Column::C2, 4}};

std::span<const ColumnValue> values_of(Kind kind) {
    switch (kind) {
    case Kind::Geographic: return GEOGRAPHIC_VALUES;
    case Kind::Grid: return GRID_VALUES;
    case Kind::Cadastral: return CADASTRAL_VALUES;
    case Kind::Mgrs: break;
    }
    return {};
}

double value_of(const Result& r, Column::What what) {
    switch (what) {
    case Column::C1: return r.coord.c1;
    case Column::C2: return r.coord.c2;
    case Column::H: return r.coord.h;
    case Column::Convergence: return r.convergence;
    default: return r.scale;
    }
}

void put_fixed(std::string& text, double v, int decimals, bool comma) {
    char buf[64];
    const auto r = FIXED_TEXT(buf, buf + sizeof buf, v, decimals);
    if (comma) std::replace(buf, r.ptr, '.', ',');
    text.append(buf, r.ptr);
}

bool json_plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

void json_string(std::string& text, std::string_view s) {
    text += '"';
    if (std::all_of(s.begin(), s.end(),
                    [](char c) { return json_plain(static_cast<unsigned char>(c)); })) {
        text.append(s);
        text += '"';
        return;
    }
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': text.append("\\\""); break;
        case '\\': text.append("\\\\"); break;
        case '\n': text.append("\\n"); break;
        case '\r': text.append("\\r"); break;
        case '\t': text.append("\\t"); break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                text.append(buf);
            } else {
                text += ch;
            }
        }
    }
    text += '"';
}

}  // namespace

std::vector<Column> columns_of(const std::vector<SystemId>& targets) {
    std::vector<Column> cols;
    for (SystemId t : targets) {
        const SystemInfo& in = info(t);
        const std::string key(in.key);
        if (in.kind == Kind::Mgrs) {
            cols.push_back({key, t.index, Column::MgrsText, 0});
            continue;
        }
        const std::span<const std::string_view> names = column_suffixes(in.kind);
        const std::span<const ColumnValue> values = values_of(in.kind);
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            cols.push_back(
                {key + "_" + std::string(names[i]), t.index, values[i].what, values[i].decimals});
    }
    return cols;
}

// ---- CSV ------------------------------------------------------------------

CsvFormat::CsvFormat(std::vector<Column> cols, bool decimal_comma)
    : cols_(std::move(cols)), comma_(decimal_comma) {}

void CsvFormat::put_text(std::string& text, std::string_view s) const {
    if (s.find_first_of(comma_ ? ";\"\r\n" : ",\"\r\n") == std::string_view::npos) {
        text.append(s);
        return;
    }
    text += '"';
    for (const char c : s) {
        if (c == '"') text += '"';
        text += c;
    }
    text += '"';
}

void CsvFormat::begin(std::string& text) const {
    const char sep = comma_ ? ';' : ',';
    put_text(text, "code");
    for (const Column& c : cols_) {
        text += sep;
        put_text(text, c.name);
    }
    text.append("\r\n");
}

void CsvFormat::end(std::string&) const {}

void CsvFormat::row(std::string& text, std::string_view code, bool,
                    std::span<const Result> results) const {
    const char sep = comma_ ? ';' : ',';
    put_text(text, code);
    for (const Column& c : cols_) {
        text += sep;
        const Result& r = results[static_cast<std::size_t>(c.system)];
        if (c.what == Column::MgrsText) {
            put_text(text, r.mgrs);
            continue;
        }
        const double v = value_of(r, c.what);
        if (std::isfinite(v)) put_fixed(text, v, c.decimals, comma_);
    }
    text.append("\r\n");
}

// ---- GeoJSON --------------------------------------------------------------

GeoJsonFormat::GeoJsonFormat(std::vector<Column> cols, int wgs84)
    : cols_(std::move(cols)), wgs84_(wgs84) {
    for (const Column& c : cols_) {
        std::string key = ",\"";
        for (const char ch : c.name) {
            if (ch == '"' || ch == '\\') key += '\\';
            key += ch;
        }
        key += "\":";
        keys_.push_back(std::move(key));
    }
}

void GeoJsonFormat::begin(std::string& text) const {
    text.append("{\"type\":\"FeatureCollection\",\"features\":[\n");
}

void GeoJsonFormat::end(std::string& text) const { text.append("\n]}\n"); }

void GeoJsonFormat::row(std::string& text, std::string_view code, bool has_h,
                        std::span<const Result> results) const {
    const Result& w = results[static_cast<std::size_t>(wgs84_)];
    text.append("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[");
    put_fixed(text, w.coord.c2, 9, false);
    text += ',';
    put_fixed(text, w.coord.c1, 9, false);
    if (has_h) {
        text += ',';
        put_fixed(text, w.coord.h, 4, false);
    }
    text.append("]},\"properties\":{\"code\":");
    json_string(text, code);
    for (std::size_t i = 0; i < cols_.size(); ++i) {
        const Column& c = cols_[i];
        text.append(keys_[i]);
        const Result& r = results[static_cast<std::size_t>(c.system)];
        if (c.what == Column::MgrsText) {
            if (r.mgrs.empty())
                text.append("null");
            else
                json_string(text, r.mgrs);
            continue;
        }
        const double v = value_of(r, c.what);
        if (std::isfinite(v))
            put_fixed(text, v, c.decimals, false);
        else
            text.append("null");
    }
    text.append("}}");
}

// ---- writing --------------------------------------------------------------

void RowOutput::Sink::write(const char* p, std::size_t n) {
    if (n == 0) return;
    if (std::fwrite(p, 1, n, f_) != n) failed_ = true;
    written_ += n;
#ifdef __linux__
    // Every few megabytes the pages written so far go to the disk, without
    // waiting for them.
    constexpr std::uint64_t STEP = std::uint64_t{8} << 20;
    if (early_writeback_ && written_ - handed_ >= STEP) {
        if (std::fflush(f_) != 0) failed_ = true;
        ::sync_file_range(::fileno(f_), static_cast<off64_t>(handed_),
                          static_cast<off64_t>(written_ - handed_), SYNC_FILE_RANGE_WRITE);
        handed_ = written_;
    }
#endif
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

bool RowOutput::Sink::failed() const { return failed_ || std::ferror(f_) != 0; }

void RowOutput::Batch::clear() {
    used = 0;
    ahead = after_rows = false;
    text.clear();
    codes.clear();
    rows.clear();
}

RowOutput::RowOutput(std::FILE* f, const RowFormat& format, bool threaded, bool early_writeback)
    : format_(format), width_(systems().size()), sink_(f, early_writeback) {
    if (threaded)
        worker_.emplace([this](const Batch& b) { write(b); });
    else
        one_.resize(width_);
}

RowOutput::~RowOutput() = default;

void RowOutput::begin() { format_.begin(sink_.buffer()); }

std::span<Result> RowOutput::slot() {
    if (!worker_) return one_;
    Batch& b = worker_->current();
    const std::size_t at = b.used * width_;
    if (b.results.size() < at + width_) b.results.resize(at + width_);
    return std::span<Result>(b.results).subspan(at, width_);
}

void RowOutput::format_row(std::string& text, bool first, std::string_view code, bool has_h,
                           std::span<const Result> results) const {
    if (!first) text.append(format_.separator());
    format_.row(text, code, has_h, results);
}

void RowOutput::add(std::string_view code, bool has_h) {
    if (!worker_) {
        format_row(sink_.buffer(), rows_ == 0, code, has_h, one_);
        ++rows_;
        sink_.flush_when_full();
        return;
    }
    Batch& b = worker_->current();
    if (b.used == 0) {
        b.ahead = format_here_;
        b.after_rows = rows_ > 0;
    }
    if (b.ahead) {
        format_row(b.text, rows_ == 0, code, has_h,
                   std::span<const Result>(b.results).subspan(b.used * width_, width_));
    } else {
        b.codes.append(code);
        b.rows.push_back({code.size(), has_h});
    }
    ++b.used;
    ++rows_;
    if (b.used == BATCH_ROWS) format_here_ = worker_->hand_over();
}

void RowOutput::write(const Batch& b) {
    if (b.ahead) {
        sink_.put(b.text);
        return;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < b.used; ++i) {
        const std::string_view code(b.codes.data() + at, b.rows[i].code_size);
        at += b.rows[i].code_size;
        format_row(sink_.buffer(), i == 0 && !b.after_rows, code, b.rows[i].has_h,
                   std::span<const Result>(b.results).subspan(i * width_, width_));
        sink_.flush_when_full();
    }
}

void RowOutput::flush() {
    if (worker_) worker_->drain();
    sink_.flush();
}

void RowOutput::end() {
    if (worker_) worker_->drain();
    format_.end(sink_.buffer());
    sink_.flush();
}

bool RowOutput::failed() const { return sink_.failed(); }

}  // namespace griv::cli
