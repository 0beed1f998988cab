#include "gridshift/proj_file.hpp"

#include <atomic>
#include <filesystem>
#include <string>

namespace griv::gridshift {
namespace {

const char* find_file(PJ_CONTEXT*, const char* name, void* user_data) {
    const auto* file = static_cast<const ProjFile*>(user_data);
    return file->name == name ? file->absolute.c_str() : nullptr;
}

}  // namespace

ProjFile proj_file(const std::string& absolute) {
    // A name of its own for every file opened: PROJ keeps some grids' data
    // (GeoTIFF blocks) by name across contexts.
    static std::atomic<unsigned long> opened{0};
    return {absolute, "griv-grid-file-" + std::to_string(++opened) +
                          std::filesystem::path(absolute).extension().string()};
}

PJ_CONTEXT* context_for(const ProjFile& file) {
    PJ_CONTEXT* ctx = proj_context_create();
    if (!ctx) return nullptr;
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);
    proj_context_set_file_finder(ctx, find_file, const_cast<ProjFile*>(&file));
    return ctx;
}

}  // namespace griv::gridshift
