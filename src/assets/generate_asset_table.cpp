// Build-time tool: turns every file of the UI build output into one entry of
// the compiled-in asset table, compressed as one Brotli stream.
//
//   generate_asset_table <dist folder> <output .cpp>
//
// The output is only rewritten when its text changes, so an unchanged UI
// does not recompile the table.

#include <algorithm>
#include <brotli/encode.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    if (!in.good() && !in.eof())
        throw std::runtime_error("cannot read " + path.string());
    return out.str();
}

std::string compress(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                               data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                               &size, reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

// Octal escapes always end after three digits, so no escape can swallow the
// character that follows it.
std::string c_literal(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 + 64);
    out += '"';
    std::size_t column = 0;
    for (const unsigned char c : bytes) {
        if (column >= 96) {
            out += "\"\n    \"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
            ++column;
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
            column += 4;
        }
    }
    out += '"';
    return out;
}

} // namespace

int main(int argc, char** argv) try {
    if (argc != 3) {
        std::cerr << "usage: generate_asset_table <dist folder> <output .cpp>\n";
        return 2;
    }
    const fs::path dist = argv[1];
    const fs::path output = argv[2];
    if (!fs::is_directory(dist))
        throw std::runtime_error("no UI build output at " + dist.string());

    std::vector<std::pair<std::string, fs::path>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file())
            continue;
        std::string key = "/" + fs::relative(entry.path(), dist).generic_string();
        files.emplace_back(std::move(key), entry.path());
    }
    std::sort(files.begin(), files.end());
    if (std::none_of(files.begin(), files.end(),
                     [](const auto& f) { return f.first == "/index.html"; }))
        throw std::runtime_error("the UI build output has no index.html");

    std::ostringstream src;
    src << "// Generated from the UI build output by generate_asset_table. Do not edit.\n"
        << "#include \"assets/asset_table.hpp\"\n\n"
        << "namespace vesk::assets {\nnamespace {\n\n";
    std::size_t total_in = 0, total_out = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string raw = read_file(files[i].second);
        const std::string packed = compress(raw);
        total_in += raw.size();
        total_out += packed.size();
        src << "// " << files[i].first << ": " << packed.size() << " / " << raw.size() << " bytes\n"
            << "constexpr unsigned char asset_" << i << "[] =\n    " << c_literal(packed)
            << ";\n\n";
    }
    src << "constexpr asset_entry entries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        src << "    {std::string_view(" << c_literal(files[i].first) << ", "
            << files[i].first.size() << "), {asset_" << i << ", sizeof asset_" << i << " - 1}},\n";
    }
    src << "};\n\n} // namespace\n\n"
        << "std::span<const asset_entry> ui_asset_table() { return entries; }\n\n"
        << "} // namespace vesk::assets\n";

    const std::string text = src.str();
    if (!fs::exists(output) || read_file(output) != text) {
        fs::create_directories(output.parent_path());
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            throw std::runtime_error("cannot write " + output.string());
    }
    std::cout << "asset table: " << files.size() << " entries, " << total_out << " / " << total_in
              << " bytes\n";
    return 0;
} catch (const std::exception& e) {
    std::cerr << "generate_asset_table: " << e.what() << '\n';
    return 1;
}
