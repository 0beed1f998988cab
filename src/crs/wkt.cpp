#include "crs/wkt.hpp"

#include <proj.h>
#include <proj_experimental.h>  // proj_crs_promote_to_3D

#include <memory>
#include <utility>
#include <string_view>

#include "chains/catalogue.hpp"
#include "chains/proj_definition.hpp"

namespace griv {
namespace {

struct ContextFree {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
struct ObjectFree {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextFree>;
using Object = std::unique_ptr<PJ, ObjectFree>;

[[noreturn]] void fail(PJ_CONTEXT* ctx, std::string_view what) {
    const int err = proj_context_errno(ctx);
    throw Error("griv: PROJ could not build the " + std::string(what) +
                (err ? std::string(": ") + proj_context_errno_string(ctx, err) : std::string()));
}

Object make(PJ_CONTEXT* ctx, const std::string& text, std::string_view what) {
    Object o(proj_create(ctx, text.c_str()));
    if (!o) fail(ctx, what);
    return o;
}

std::string as_wkt(PJ_CONTEXT* ctx, const PJ* o, std::string_view what) {
    const char* const options[] = {"MULTILINE=NO", nullptr};
    const char* w = proj_as_wkt(ctx, o, PJ_WKT2_2019, options);
    if (w == nullptr) fail(ctx, what);
    return w;
}

// A WKT string literal: quotes doubled.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    return out + "\"";
}

// The WKT without its USAGE[...] blocks (EPSG:4979's lists the world's
// countries): a bound CRS's hub needs its datum and axes only.
std::string without_usage(std::string w) {
    for (std::size_t at; (at = w.find(",USAGE[")) != std::string::npos;) {
        std::size_t end = at + 7;
        bool in_text = false;
        for (int depth = 1; end < w.size() && depth > 0; ++end) {
            if (w[end] == '"') in_text = !in_text;
            if (!in_text) depth += w[end] == '[' ? 1 : w[end] == ']' ? -1 : 0;
        }
        w.erase(at, end - at);
    }
    return w;
}

// PROJ names the datum of a CRS string, its geographic CRS and a prime
// meridian other than Greenwich "unknown": the datum and the geographic CRS
// take the datum's key here, the meridian the name the catalogue gives it.
std::string datum_named(std::string w, std::string_view datum) {
    std::string_view meridian;
    for (const DatumRow& d : DATUMS)
        if (d.key == datum) meridian = d.meridian;
    for (const auto& [tag, name] : {std::pair<std::string_view, std::string_view>{"GEOGCRS[\"unknown\"", datum},
                                    {"DATUM[\"unknown\"", datum},
                                    {"PRIMEM[\"unknown\"", meridian}}) {
        const std::size_t at = w.find(tag);
        if (at == std::string::npos || name.empty()) continue;
        const std::size_t quoted_at = at + tag.size() - 9;  // the quoted "unknown"
        w.replace(quoted_at, 9, quoted(name));
    }
    return w;
}

}  // namespace

std::string wkt(SystemId id) {
    if (id.index >= systems().size()) throw Error("griv: no such system");
    const SystemInfo& s = info(id);
    // Both throw Error for an MGRS system before PROJ is asked anything.
    const std::string base_string = proj_crs_string(id.index, false);
    const std::string pipeline = proj_datum_pipeline(id.index);

    const Context ctx(proj_context_create());
    if (!ctx) throw Error("griv: no PROJ context");
    proj_log_level(ctx.get(), PJ_LOG_NONE);  // its failures come back as Error
    const Object base = make(ctx.get(), base_string, "system's CRS");
    const std::string name = std::string(s.key) + ": " + std::string(s.description);
    const Object named(proj_crs_promote_to_3D(ctx.get(), name.c_str(), base.get()));
    if (!named) fail(ctx.get(), "system's 3D CRS");
    const Object hub = make(ctx.get(), "EPSG:4979", "WGS 84 CRS");

    // PROJ's C API binds a CRS only through an EPSG-style transformation:
    // the bound form is written here and read back by PROJ, which checks it
    // and writes it in its own layout.
    const std::string text =
        "BOUNDCRS[SOURCECRS[" + datum_named(as_wkt(ctx.get(), named.get(), "system"), s.datum) +
        "],TARGETCRS[" + without_usage(as_wkt(ctx.get(), hub.get(), "WGS 84")) +
        "],ABRIDGEDTRANSFORMATION[" + quoted(std::string(s.key) + " to WGS 84 through Roma 1940") +
        ",METHOD[" + quoted("PROJ-based operation method: " + pipeline) + "]]]";
    const Object bound = make(ctx.get(), text, "bound CRS");
    return as_wkt(ctx.get(), bound.get(), "bound CRS");
}

}  // namespace griv
